// Compiled with -Wall -Wextra -Werror and never run: each options record that
// programs fill with designated initializers takes one field alone without a
// missing-field-initializers warning, because every field has a default.
#include "platform/SshOptions.h"
#include "platform/WebQueryOptions.h"
#include "query/QuorvelTS3A.h"
#include "remoteapps/RemoteAppsRecords.h"
#include "transfer/FileTransfer.h"

namespace quorvel {

[[maybe_unused]] const TSshOptions kSsh{.Port = 10023};
[[maybe_unused]] const TWebQueryOptions kWebQuery{.Https = true};
[[maybe_unused]] const TUploadOptions kUpload{.Overwrite = true};
[[maybe_unused]] const TDownloadOptions kDownload{.Resume = true};
[[maybe_unused]] const TRemoteAppsIdentity kIdentity{.Name = "check"};
[[maybe_unused]] const TClientListSwitches kClients{.Away = true};
[[maybe_unused]] const TChannelListSwitches kChannels{.Topic = true};
[[maybe_unused]] const TServerListSwitches kServers{.All = true};

}  // namespace quorvel
