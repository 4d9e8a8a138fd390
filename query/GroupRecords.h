// Records of the replies about server groups, channel groups and the permission catalogue.
#ifndef QUORVEL_QUERY_GROUPRECORDS_H_
#define QUORVEL_QUERY_GROUPRECORDS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "query/FixedText.h"

QUORVEL_NAMES_BEGIN

// ---- Server groups ----

// "servergrouplist": one element per server group.
struct TServerGroupListResponse {
  std::vector<std::int64_t> sgid;
  std::vector<std::u16string> name;
  std::vector<std::uint8_t> type;
  std::vector<std::int64_t> iconid;
  std::vector<bool> savedb;
  std::vector<std::int64_t> sortid;
  std::vector<std::int64_t> namemode;
  std::vector<std::int64_t> n_modifyp;
  std::vector<std::int64_t> n_member_addp;
  std::vector<std::int64_t> n_member_removep;

  friend bool operator==(const TServerGroupListResponse&, const TServerGroupListResponse&) = default;
};

// "servergroupclientlist": one element per member. The nickname and unique
// identifier arrays are filled only when the names were asked for.
struct TServerGroupClientListResponse {
  std::vector<std::int64_t> cldbid;
  std::vector<std::u16string> client_nickname;
  std::vector<std::u16string> client_unique_identifier;

  friend bool operator==(const TServerGroupClientListResponse&, const TServerGroupClientListResponse&) = default;
};

// "servergroupsbyclientid": one element per group the client belongs to.
struct TServerGroupsByClientIDResponse {
  std::vector<std::u16string> name;
  std::vector<std::int64_t> sgid;
  std::vector<std::int64_t> cldbid;

  friend bool operator==(const TServerGroupsByClientIDResponse&, const TServerGroupsByClientIDResponse&) = default;
};

// ---- Channel groups ----

// "channelgrouplist": one element per channel group.
struct TChannelGroupListResponse {
  std::vector<std::int64_t> cgid;
  std::vector<std::u16string> name;
  std::vector<std::uint8_t> type;
  std::vector<std::int64_t> iconid;
  std::vector<bool> savedb;
  std::vector<std::int64_t> sortid;
  std::vector<std::int64_t> namemode;
  std::vector<std::int64_t> n_modifyp;
  std::vector<std::int64_t> n_member_addp;
  std::vector<std::int64_t> n_member_removep;

  friend bool operator==(const TChannelGroupListResponse&, const TChannelGroupListResponse&) = default;
};

// "channelgroupclientlist": one element per channel group held by a client in a channel.
struct TChannelGroupClientListResponse {
  std::vector<std::int64_t> cid;
  std::vector<std::int64_t> cldbid;
  std::vector<std::int64_t> cgid;

  friend bool operator==(const TChannelGroupClientListResponse&, const TChannelGroupClientListResponse&) = default;
};

// ---- The permission catalogue ----

// "permissionlist": group_id_end holds the leading group entries, the other
// three arrays one element per permission entry.
struct TPermissionListResponse {
  std::vector<std::int64_t> group_id_end;
  std::vector<std::int64_t> permid;
  std::vector<std::u16string> permname;
  std::vector<std::u16string> permdesc;

  friend bool operator==(const TPermissionListResponse&, const TPermissionListResponse&) = default;
};

// "permidgetbyname": one element per permission name asked for.
struct TPermIDGetByNameResponse {
  std::vector<std::u16string> permsid;
  std::vector<std::int64_t> permid;

  friend bool operator==(const TPermIDGetByNameResponse&, const TPermIDGetByNameResponse&) = default;
};

// "permoverview": one element per permission setting that applies.
struct TPermOverviewResponse {
  std::vector<std::int64_t> t;
  std::vector<std::int64_t> id1;
  std::vector<std::int64_t> id2;
  std::vector<std::int64_t> p;
  std::vector<std::int64_t> v;
  std::vector<bool> n;
  std::vector<bool> s;

  friend bool operator==(const TPermOverviewResponse&, const TPermOverviewResponse&) = default;
};

// "permfind": one element per holder of the permissions asked for.
struct TPermFindResponse {
  std::vector<std::int64_t> t;
  std::vector<std::int64_t> id1;
  std::vector<std::int64_t> id2;
  std::vector<std::int64_t> p;

  friend bool operator==(const TPermFindResponse&, const TPermFindResponse&) = default;
};

QUORVEL_NAMES_END

namespace quorvel {
using quorvel_api::TChannelGroupClientListResponse;
using quorvel_api::TChannelGroupListResponse;
using quorvel_api::TPermFindResponse;
using quorvel_api::TPermIDGetByNameResponse;
using quorvel_api::TPermissionListResponse;
using quorvel_api::TPermOverviewResponse;
using quorvel_api::TServerGroupClientListResponse;
using quorvel_api::TServerGroupListResponse;
using quorvel_api::TServerGroupsByClientIDResponse;
}  // namespace quorvel

#endif  // QUORVEL_QUERY_GROUPRECORDS_H_
