// Replies as real TeamSpeak 3 servers and clients sent them, shared by the tests.
#ifndef QUORVEL_TESTS_SAMPLES_H_
#define QUORVEL_TESTS_SAMPLES_H_

#include <string>

namespace quorvel::testing {

// The data line of a real reply to "clientlist -uid -away -voice -times -groups
// -info -icon -country -ip -badges": two clients.
inline const std::string kClientListTwoClients =
    "clid=1 cid=21 client_database_id=2 client_nickname=YellowPhoenix18 client_type=0 client_away=0 "
    "client_away_message client_flag_talking=0 client_input_muted=0 client_output_muted=0 "
    "client_input_hardware=1 client_output_hardware=1 client_talk_power=75 client_is_talker=0 "
    "client_is_priority_speaker=1 client_is_recording=0 client_is_channel_commander=0 "
    "client_unique_identifier=ay8vcnnYGyb9kx3o1ceuIUxnKxs= client_servergroups=6,10,12,15 "
    "client_channel_group_id=5 client_channel_group_inherited_channel_id=21 "
    "client_version=3.0.14\\s[Build:\\s1394624943] client_platform=Windows client_idle_time=309 "
    "client_created=1442481635 client_lastconnected=1443104347 client_icon_id=0 client_country=DE "
    "connection_client_ip=91.189.38.157 "
    "client_badges=overwolf=0:badges=94ec66de-5940-4e38-b002-970df0cf6c94,62444179-0d99-42ba-a45c-c6b1557d079a"
    "|clid=2 cid=17 client_database_id=85 client_nickname=Noah\\sK. client_type=0 client_away=1 "
    "client_away_message=brb client_flag_talking=0 client_input_muted=1 client_output_muted=1 "
    "client_input_hardware=0 client_output_hardware=1 client_talk_power=1 client_is_talker=0 "
    "client_is_priority_speaker=0 client_is_recording=0 client_is_channel_commander=0 "
    "client_unique_identifier=C+\\/0uY0e8uQ4l6QQ7U5+l5nsXA4= client_servergroups=365,514 "
    "client_channel_group_id=8 client_channel_group_inherited_channel_id=17 "
    "client_version=3.1.8\\s[Build:\\s1516614607] client_platform=Linux client_idle_time=101706314 "
    "client_created=1451619296 client_lastconnected=1452154247 client_icon_id=0 client_country=PL "
    "connection_client_ip=91.189.38.158 client_badges=overwolf=1";

}  // namespace quorvel::testing

#endif  // QUORVEL_TESTS_SAMPLES_H_
