// Remote Apps messages as a TeamSpeak 5/6 client sends them, for the library's
// and the tool's tests. The "metaData" and "userTag" values stand for other
// users' private tokens: they must never show up anywhere.
#ifndef QUORVEL_TESTS_REMOTEAPPSSAMPLES_H_
#define QUORVEL_TESTS_REMOTEAPPSSAMPLES_H_

#include <string>

namespace quorvel::testing {

inline const std::string kSecretToken = "PRIVATE-TOKEN-7f3a";
inline const std::string kGrantedKey = "5b1e7c9a-0d2f-4e6b-9a31-77c2f0e4d8a1";
inline const std::string kOtherKey = "0f6d2c44-93b8-4a5e-b1c7-2e9d8f3a6b10";

// A client entry; Id and Channel are spliced in as they are (numbers or strings).
inline std::string ClientInfo(const std::string& Id, const std::string& Channel, const std::string& Nickname,
                              int Type = 0) {
  return R"({"id":)" + Id + R"(,"channelId":)" + Channel + R"(,"properties":{"nickname":")" + Nickname +
         R"(","type":)" + std::to_string(Type) + R"(,"uniqueIdentifier":"uid-)" + Nickname +
         R"(=","databaseId":7,"away":false,"inputMuted":false,"metaData":")" + kSecretToken + R"(","userTag":")" +
         kSecretToken + R"("}})";
}

// A server tab with the clients (ClientInfo entries joined by commas).
inline std::string ConnectionInfo(const std::string& Id, int Status, const std::string& Name,
                                  const std::string& Clients) {
  return R"({"id":)" + Id + R"(,"clientId":30,"status":)" + std::to_string(Status) + R"(,"properties":{"name":")" +
         Name +
         R"(","uniqueIdentifier":"srv=","maxClients":64},)"
         R"("channelInfos":{"rootChannels":[{"id":1,"order":"0","parentId":"0","properties":{"name":"Lobby"}}],)"
         R"("subChannels":{"1":[{"id":23,"order":"0","parentId":"1","properties":{"name":"Talk"}}]}},)"
         R"("clientInfos":[)" +
         Clients + "]}";
}

// The payload of an "auth" reply.
inline std::string SnapshotPayload(const std::string& Key, const std::string& Current, const std::string& Connections) {
  return R"({"apiKey":")" + Key + R"(","currentConnectionId":)" + Current + R"(,"connections":[)" + Connections + "]}";
}

// Two tabs: 2 "Home" (established) with Anna and Ben, 3 "Work" with Carla.
inline std::string TwoTabs(const std::string& Key, const std::string& Current, int WorkStatus = 4) {
  return SnapshotPayload(
      Key, Current,
      ConnectionInfo("2", 4, "Home", ClientInfo("30", "23", "Anna") + "," + ClientInfo("31", "1", "Ben \xC3\x9C", 0)) +
          "," + ConnectionInfo("3", WorkStatus, "Work", ClientInfo("5", "1", "Carla")));
}

inline const std::string kLogMessage = R"({"type":"log","payload":{"level":"info","message":"token )" + kSecretToken +
                                       R"("}})";

}  // namespace quorvel::testing

#endif  // QUORVEL_TESTS_REMOTEAPPSSAMPLES_H_
