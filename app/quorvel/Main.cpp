// quorvel: the query of a TeamSpeak server from the command line, over TCP,
// SSH, HTTP and HTTPS, with profiles, JSON for scripts and tables for people.
//
// Exit status: 0 all done; 1 the server refused a command; 2 bad usage, a bad
// profile or bad input; 3 no connection; 4 standard output could not be written.
#include <CLI/CLI.hpp>

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/quorvel/Output.h"
#include "app/quorvel/Profiles.h"
#include "app/quorvel/Terminal.h"
#include "app/quorvel/Tree.h"
#include "platform/Console.h"
#include "platform/TextEncoding.h"
#include "platform/UserFiles.h"
#include "query/EventDispatcher.h"
#include "query/QuorvelTS3A.h"
#include "query/TrafficLog.h"
#include "transfer/FileTransfer.h"
#include "webquery/Translate.h"

namespace {

using namespace quorvel::app;
using quorvel::platform::Utf16FromUtf8;
using quorvel::platform::Utf8FromUtf16;

// The exit statuses that Finished and RunLines return; success is EXIT_SUCCESS, which is also what
// a closed pipe ends with.
constexpr int kRefused = 1;
constexpr int kUsage = 2;
constexpr int kNoConnection = 3;
constexpr int kOutputLost = 4;

// events reconnects by itself: the first try after half a second, later ones
// after twice the delay before, at most half a minute, for about an hour.
constexpr std::int32_t kReconnectAttempts = 130;
constexpr std::int32_t kFirstReconnectDelayMs = 500;
constexpr std::int32_t kLongestReconnectDelayMs = 30000;

constexpr char kFooter[] =
    "Exit status: 0 all done; 1 the server refused a command (its error on standard error); 2 bad usage, a bad "
    "profile or bad input; 3 no connection (refused, host key or certificate refused, timed out, closed); 4 standard "
    "output could not be written (a closed pipe ends quietly, status 0).\n\n"
    "Environment: QUORVEL_PROFILE the profile to use; QUORVEL_PASSWORD the query password (else the profile's, "
    "else a prompt on a terminal); QUORVEL_API_KEY the WebQuery key (else the profile's); "
    "QUORVEL_CHANNEL_PASSWORD the channel's password for upload and download (else a prompt with --ask-cpw). No "
    "option takes a secret: it would show in the process list.\n\n"
    "Profiles: ${XDG_CONFIG_HOME:-~/.config}/quorvel/profiles.ini (Windows: %APPDATA%\\quorvel\\profiles.ini), "
    "one [name] section each with host, port, transport, user, password, api_key, server, voice_port, nickname, "
    "fingerprint, ca_file, known_hosts, rate; [default] when none is named. Options win over the profile.";

constexpr char kCommandFooter[] =
    "The connection and output options (quorvel --help) go before or after the command. Exit status: 0 all done; "
    "1 the server refused; 2 bad usage, profile or input; 3 no connection; 4 output lost.";

// What the options say, as given; empty: not given.
struct TOptions {
  // All kept as text, so that a number is parsed only in Settle, after the profile is read, with
  // an EUsage that names the option; an empty string means the option was not given.
  std::string Profile, Host, Port, Transport, User, Server, VoicePort, Nickname, Fingerprint, KnownHosts, CaFile;
  std::string Rate, Timeout, Format, Log;
  bool AcceptNew = false;
  bool DryRun = false;
};

// The connection, settled from the options, the profile and the environment.
struct TSettings {
  std::string Transport;  // tcp, ssh, http, https
  std::string Host;
  std::uint16_t Port = 0;
  std::string User, Nickname, Fingerprint, KnownHosts, CaFile;
  std::optional<std::int64_t> Server;
  std::optional<std::uint16_t> VoicePort;
  std::optional<std::int32_t> Rate;
  std::optional<std::int32_t> TimeoutMs;
  std::string Log;  // the traffic log's file; empty: none
  bool AcceptNew = false;
  std::optional<std::string> Password;  // none: not given, asked for when needed
  std::string ApiKey;
};

// The environment variable as UTF-8; every caller treats an empty value as unset.
std::string Variable(const char* Name) { return Utf8FromUtf16(quorvel::platform::UserFiles::Variable(Name)); }

// from_chars takes an optional "-" and digits only, so " 5", "+5" and "5x" fail, the last through
// the End check, and a value beyond long long sets result_out_of_range. Example: Whole("rate",
// "2000", 1, 1000) throws: rate: "2000" is not a whole number from 1 to 1000.
long long Whole(const std::string& Name, const std::string& Text, long long Lowest, long long Highest) {
  long long Value = 0;
  auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  if (Error != std::errc() || End != Text.data() + Text.size() || Value < Lowest || Value > Highest)
    throw EUsage(Name + ": \"" + Text + "\" is not a whole number from " + std::to_string(Lowest) + " to " +
                 std::to_string(Highest));
  return Value;
}

std::uint16_t PortNumber(const std::string& Name, const std::string& Text) {
  return static_cast<std::uint16_t>(Whole(Name, Text, 1, 65535));
}

// The inverse of TransportOfPort on 10022, 10080 and 10443; any other transport, tcp included,
// gets 10011.
std::uint16_t DefaultPort(const std::string& Transport) {
  if (Transport == "ssh") return 10022;
  if (Transport == "http") return 10080;
  if (Transport == "https") return 10443;
  return 10011;
}

// Guesses the transport from a port when none is named: --port 10443 alone means https, and --port
// 2000 alone means tcp.
std::string TransportOfPort(std::uint16_t Port) {
  if (Port == 10022) return "ssh";
  if (Port == 10080) return "http";
  if (Port == 10443) return "https";
  return "tcp";
}

// Only the name shown in ChooseProfile's messages; the bare "profiles.ini" stands when the
// configuration folder is unknown, in which case LoadProfiles reads nothing.
std::string ProfilesFileName() {
  std::optional<std::filesystem::path> File = ProfilesFile();
  return File ? Utf8FromUtf16(quorvel::platform::UserFiles::PathText(*File)) : std::string("profiles.ini");
}

std::vector<TProfile> LoadProfiles() {
  std::optional<std::filesystem::path> File = ProfilesFile();
  return File ? ReadProfiles(*File) : std::vector<TProfile>{};
}

// Each setting comes from its option, else from the chosen profile, else from a default. The
// profile is the one --profile names, else QUORVEL_PROFILE, else whatever ChooseProfile picks when
// no name is given. Secrets come only from the environment or the profile.
TSettings Settle(const TOptions& Options) {
  std::optional<std::string> Named;
  if (!Options.Profile.empty())
    Named = Options.Profile;
  else if (std::string FromEnvironment = Variable("QUORVEL_PROFILE"); !FromEnvironment.empty())
    Named = FromEnvironment;
  const std::optional<TProfile> Profile = ChooseProfile(LoadProfiles(), Named, ProfilesFileName());
  // An empty option counts as not given, so the profile's value is used instead, or "" when the
  // key is missing.
  auto Pick = [&](const std::string& Given, const char* Key) {
    if (!Given.empty() || !Profile) return Given;
    return Profile->Value(Key).value_or("");
  };
  TSettings Settings;
  Settings.Host = Pick(Options.Host, "host");
  if (Settings.Host.empty()) Settings.Host = "localhost";
  const std::string Port = Pick(Options.Port, "port");
  Settings.Transport = Pick(Options.Transport, "transport");
  // The transport is checked before the port is parsed, so a bad transport is reported first; when
  // none is named, it then follows from the port as TransportOfPort guesses it.
  if (!Settings.Transport.empty() && Settings.Transport != "tcp" && Settings.Transport != "ssh" &&
      Settings.Transport != "http" && Settings.Transport != "https")
    throw EUsage("transport: \"" + Settings.Transport + "\" is none of tcp, ssh, http, https");
  if (Settings.Transport.empty()) Settings.Transport = Port.empty() ? "tcp" : TransportOfPort(PortNumber("port", Port));
  Settings.Port = Port.empty() ? DefaultPort(Settings.Transport) : PortNumber("port", Port);
  Settings.User = Pick(Options.User, "user");
  const std::string Server = Pick(Options.Server, "server");
  // Example: the profile holds server=1 and the command line gives --voice-port 9987. The
  // condition below is false, so VoicePort 9987 is used and Server stays unset. At most one of the
  // two is ever set.
  const std::string VoicePort = Pick(Options.VoicePort, "voice_port");
  // An option names the server alone: a profile's other choice gives way.
  if (!Options.Server.empty() || (Options.VoicePort.empty() && !Server.empty()))
    Settings.Server = Whole("server", Server, 1, INT64_MAX);
  else if (!VoicePort.empty())
    Settings.VoicePort = PortNumber("voice_port", VoicePort);
  Settings.Nickname = Pick(Options.Nickname, "nickname");
  Settings.Fingerprint = Pick(Options.Fingerprint, "fingerprint");
  Settings.KnownHosts = Pick(Options.KnownHosts, "known_hosts");
  Settings.CaFile = Pick(Options.CaFile, "ca_file");
  Settings.AcceptNew = Options.AcceptNew;
  Settings.Log = Options.Log;
  if (const std::string Rate = Pick(Options.Rate, "rate"); !Rate.empty())
    Settings.Rate = static_cast<std::int32_t>(Whole("rate", Rate, 1, 1000));
  // Seconds up to a day; the largest product, 86400000 ms, still fits int32_t. The timeout has no
  // profile key.
  if (!Options.Timeout.empty())
    Settings.TimeoutMs = static_cast<std::int32_t>(Whole("timeout", Options.Timeout, 1, 86400) * 1000);
  // A password key in the profile counts as given even when empty, so no prompt follows. With
  // neither source, Password stays unset and Password() asks when a transport needs it.
  if (std::string Password = Variable("QUORVEL_PASSWORD"); !Password.empty())
    Settings.Password = Password;
  else if (Profile && Profile->Value("password"))
    Settings.Password = Profile->Value("password");
  Settings.ApiKey = Variable("QUORVEL_API_KEY");
  if (Settings.ApiKey.empty() && Profile) Settings.ApiKey = Profile->Value("api_key").value_or("");
  return Settings;
}

bool Web(const TSettings& Settings) { return Settings.Transport == "http" || Settings.Transport == "https"; }

// The password, asked for on the terminal when neither the environment nor the
// profile gave one.
std::u16string Password(TSettings& Settings) {
  // The answer is stored in Settings, so a second call in the same run does not ask again.
  if (!Settings.Password) {
    Settings.Password = terminal::ReadSecret("Password for " + Settings.User + "@" + Settings.Host + ": ");
    if (!Settings.Password)
      throw EUsage("no password: set QUORVEL_PASSWORD or the profile's password (there is no terminal to ask on)");
  }
  return Utf16FromUtf8(*Settings.Password);
}

// Connects (TClient: TQuorvelTS3 or a class derived from it) and sets the
// session up: login, pacing, the virtual server, the nickname.
template <class TClient = TQuorvelTS3>
std::unique_ptr<TClient> Open(TSettings& Settings) {
  // TClient is built from the transport's own options. ssh and the web transports carry their
  // credentials in those options, so only tcp logs in below.
  std::unique_ptr<TClient> Query;
  std::u16string Secret;
  if (Settings.Transport == "ssh") {
    quorvel::TSshOptions Ssh;
    Ssh.Host = Utf16FromUtf8(Settings.Host);
    Ssh.Port = Settings.Port;
    Ssh.LoginName = Utf16FromUtf8(Settings.User.empty() ? "serveradmin" : Settings.User);
    Ssh.Password = Password(Settings);
    Ssh.KnownHostsFile = std::filesystem::u8path(Settings.KnownHosts);
    Ssh.Fingerprint = Settings.Fingerprint;
    // A given fingerprint wins over --accept-new, which wins over the strict check against the
    // known-hosts file.
    Ssh.HostKeyPolicy = !Settings.Fingerprint.empty() ? quorvel::THostKeyPolicy::Fingerprint
                        : Settings.AcceptNew          ? quorvel::THostKeyPolicy::AcceptNew
                                                      : quorvel::THostKeyPolicy::Strict;
    Query = std::make_unique<TClient>(Ssh, false);
  } else if (Web(Settings)) {
    quorvel::TWebQueryOptions Options;
    Options.Host = Utf16FromUtf8(Settings.Host);
    Options.Port = Settings.Port;
    Options.Https = Settings.Transport == "https";
    Options.ApiKey = Utf16FromUtf8(Settings.ApiKey);
    Options.CaFile = std::filesystem::u8path(Settings.CaFile);
    Options.Fingerprint = Settings.Fingerprint;
    Query = std::make_unique<TClient>(Options, false);
  } else {
    // Asked before connecting: a server closes a connection that stays silent.
    if (!Settings.User.empty()) Secret = Password(Settings);
    Query = std::make_unique<TClient>(Utf16FromUtf8(Settings.Host), Settings.Port, false);
  }
  // The log starts before the first command, so every command sent below goes through it. The
  // timeout and pacing are also set before any command, so they cover the login as well.
  if (!Settings.Log.empty()) Query->LogTo(std::filesystem::u8path(Settings.Log));
  if (Settings.TimeoutMs) Query->SetTimeout(*Settings.TimeoutMs);
  if (Settings.Rate) Query->SetFloodLimit(*Settings.Rate, 1000);
  if (Settings.Transport == "tcp" && !Settings.User.empty()) Query->Login(Utf16FromUtf8(Settings.User), Secret);
  // use runs before clientupdate, so the nickname is set on the chosen virtual server.
  if (Settings.Server) Query->Use(*Settings.Server, false);
  if (Settings.VoicePort) Query->UseByPort(*Settings.VoicePort, false);
  if (!Settings.Nickname.empty()) Query->ClientUpdate(u"client_nickname", Utf16FromUtf8(Settings.Nickname));
  return Query;
}

// ---- --dry-run: what would be sent ----

// The JSON body a WebQuery request carries for Line: one object of strings per
// parameter set ("|" starts the next), an array when there are several.
nlohmann::ordered_json WebBody(const std::string& Line) {
  // Example: "clientkick clid=1|clid=2 reasonid=5" gives
  // [{"clid":"1"},{"clid":"2","reasonid":"5"}], because the "|" stores the pending item and opens
  // the next object. A flag such as -away gets an empty string. A line with no parameters gives an
  // empty object, which DryRun leaves out.
  std::vector<nlohmann::ordered_json> Sets(1, nlohmann::ordered_json::object());
  const std::size_t Blank = Line.find(' ');
  std::string Item;
  auto Take = [&] {
    if (Item.empty()) return;
    const std::size_t Equals = Item.find('=');
    const std::string Key = Item.substr(0, Equals);
    Sets.back()[Key] = Equals == std::string::npos
                           ? std::string()
                           : Utf8FromUtf16(quorvel::codec::Unescape(Utf16FromUtf8(Item.substr(Equals + 1))));
    Item.clear();
  };
  // Starts after the first blank, skipping the command name; with no blank the loop never runs.
  for (std::size_t I = Blank == std::string::npos ? Line.size() : Blank + 1; I < Line.size(); ++I) {
    if (Line[I] == ' ' || Line[I] == '|') Take();
    if (Line[I] == '|') Sets.emplace_back(nlohmann::ordered_json::object());
    if (Line[I] != ' ' && Line[I] != '|') Item += Line[I];
  }
  Take();
  if (Sets.size() == 1) return Sets.front();
  return nlohmann::ordered_json(Sets);
}

std::string Escaped(const std::string& Text) { return Utf8FromUtf16(quorvel::codec::Escape(Utf16FromUtf8(Text))); }

// What a run would send, with the values of secrets masked as the traffic log
// masks them. Throws EInvalidCommand for a line that HTTP does not serve, as
// the run would.
std::vector<std::string> DryRun(const TSettings& Settings, const std::vector<std::string>& Lines) {
  // The header line names the target; like the other notes in the plan, it starts with "#".
  std::vector<std::string> Out{"# " + Settings.Transport + " " + Settings.Host + ":" + std::to_string(Settings.Port)};
  if (Web(Settings)) {
    const std::string Prefix = Settings.Server      ? "/" + std::to_string(*Settings.Server)
                               : Settings.VoicePort ? "/byport/" + std::to_string(*Settings.VoicePort)
                                                    : "";
    std::vector<std::string> Sent = Lines;
    if (!Settings.Nickname.empty())
      Sent.insert(Sent.begin(), "clientupdate client_nickname=" + Escaped(Settings.Nickname));
    // Every line is checked before any is described, so a refused line leaves Out unwritten. The
    // nickname's clientupdate is checked too, since it is sent first.
    for (const std::string& Line : Sent)
      if (std::optional<std::u16string> Refused = quorvel::webquery::Refusal(Utf16FromUtf8(Line)))
        throw EInvalidCommand(*Refused);
    for (const std::string& Line : Sent) {
      // The path is the command name after the server prefix: "POST /1/clientlist" with --server
      // 1, or "POST /byport/9987/clientlist" with --voice-port 9987.
      Out.push_back("POST " + Prefix + "/" + Line.substr(0, Line.find(' ')));
      const nlohmann::ordered_json Body = WebBody(quorvel::MaskSecrets(Line));
      if (!Body.empty()) Out.push_back(JsonText(Body));
    }
    return Out;
  }
  if (Settings.Transport == "ssh")
    Out.push_back("# ssh login " + (Settings.User.empty() ? std::string("serveradmin") : Settings.User));
  else if (!Settings.User.empty())
    Out.push_back("login client_login_name=" + Escaped(Settings.User) + " client_login_password=");
  // The order follows Open: login, use, clientupdate, the given lines, then quit.
  if (Settings.Server) Out.push_back("use sid=" + std::to_string(*Settings.Server));
  if (Settings.VoicePort) Out.push_back("use port=" + std::to_string(*Settings.VoicePort));
  if (!Settings.Nickname.empty()) Out.push_back("clientupdate client_nickname=" + Escaped(Settings.Nickname));
  Out.insert(Out.end(), Lines.begin(), Lines.end());
  Out.push_back("quit");
  for (std::string& Line : Out) Line = quorvel::MaskSecrets(Line);
  return Out;
}

// ---- Running lines ----

TEntries Utf8Entries(const std::vector<std::vector<std::pair<std::u16string, std::u16string>>>& Reply) {
  TEntries Entries;
  for (const auto& Items : Reply) {
    TEntry Entry;
    for (const auto& [Key, Value] : Items) Entry.emplace_back(Utf8FromUtf16(Key), Utf8FromUtf16(Value));
    Entries.push_back(std::move(Entry));
  }
  return Entries;
}

// Without --format the name is empty, which gives table when standard output is a terminal and
// json when it is piped; CLI11 allows no other value.
TFormat FormatOf(const std::string& Name) {
  if (Name == "json") return TFormat::Json;
  if (Name == "jsonl") return TFormat::JsonLines;
  if (Name == "table") return TFormat::Table;
  if (Name == "text") return TFormat::Text;
  return terminal::IsTerminal(terminal::TStream::Output) ? TFormat::Table : TFormat::Json;
}

// Standard input's lines, blank ones and "#" comments left out.
std::vector<std::string> InputLines() {
  // A CRLF line loses its \r. A line whose first character past spaces and tabs is "#" is skipped,
  // while a kept line keeps its leading blanks.
  std::vector<std::string> Lines;
  std::string Line;
  while (std::getline(std::cin, Line)) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    const std::size_t First = Line.find_first_not_of(" \t");
    if (First == std::string::npos || Line[First] == '#') continue;
    Lines.push_back(Line);
  }
  return Lines;
}

void PrintEntries(TFormat Format, const TEntries& Entries, bool Batch, const std::string& Line) {
  switch (Format) {
    case TFormat::Json:
      // In a batch, each reply is wrapped with the line that asked for it, so the JSON objects on
      // output pair with the lines sent.
      WriteOut(JsonText(Batch ? nlohmann::ordered_json{{"line", Line}, {"entries", EntriesJson(Entries)}}
                              : EntriesJson(Entries)));
      break;
    case TFormat::JsonLines: {
      std::vector<std::string> Lines;
      // jsonl writes one object per entry and names no line, in a batch as well.
      for (const TEntry& Entry : Entries) Lines.push_back(JsonText(EntryJson(Entry)));
      WriteOut(Lines);
      break;
    }
    case TFormat::Table: WriteOut(TableLines(Entries, terminal::Width())); break;
    case TFormat::Text: WriteOut(TextLines(Entries)); break;
  }
}

int RunLines(const TOptions& Options, std::vector<std::string> Lines, bool KeepGoing) {
  // A batch is several LINEs or "-", even when standard input holds a single line. "-" reads
  // standard input only when it is the sole LINE; otherwise it is sent as written.
  const bool Batch = Lines.size() != 1 || Lines.front() == "-";
  if (Lines.size() == 1 && Lines.front() == "-") Lines = InputLines();
  for (const std::string& Line : Lines)
    if (Line.find_first_of("\r\n") != std::string::npos) throw EUsage("a LINE holds a line break; nothing was sent");
  TSettings Settings = Settle(Options);
  if (Options.DryRun) {
    WriteOut(DryRun(Settings, Lines));
    return EXIT_SUCCESS;
  }
  const TFormat Format = FormatOf(Options.Format);
  std::unique_ptr<TQuorvelTS3> Query = Open(Settings);
  int Status = EXIT_SUCCESS;
  for (const std::string& Line : Lines) {
    // Only a server's refusal is caught per line; any other exception leaves the loop, skips Quit
    // and goes to Finished. Status stays kRefused even when later lines succeed.
    try {
      PrintEntries(Format, Utf8Entries(Query->RawCommand(quorvel::TCommandLine(*Query, Utf16FromUtf8(Line)))), Batch,
                   Line);
    } catch (const TTS3Error& Refused) {
      Status = kRefused;
      WriteError("quorvel: " + Line + ": error " + std::to_string(Refused.Error.id) + ": " +
                 Utf8FromUtf16(Refused.Message()));
      // The error object takes the place of the entries, so a JSON reader sees one object for
      // every line sent.
      if (Batch && Format == TFormat::Json)
        WriteOut(JsonText({{"line", Line},
                           {"error",
                            {{"id", std::to_string(Refused.Error.id)},
                             {"msg", Utf8FromUtf16(Refused.Error.msg)},
                             {"extra_msg", Utf8FromUtf16(Refused.Error.extra_msg)}}}}));
      // Without --keep-going, the first refusal ends the loop and the remaining lines are never
      // sent.
      if (!KeepGoing) break;
    }
  }
  Query->Quit();
  return Status;
}

// ---- events ----

volatile std::sig_atomic_t gStopped = 0;

// Only sets the flag, which WaitForEvents looks at between dispatcher runs.
extern "C" void StopOnSignal(int) { gStopped = 1; }

// How often the wait for events looks whether a signal asked it to end.
constexpr std::int32_t kSignalPollMs = 250;

// The client that hands each notification, as it arrives, to Print before the
// dispatcher reads it: the record keeps every key as on the wire, including
// those no event type reads.
class TEventClient : public TQuorvelTS3 {
 public:
  using TQuorvelTS3::TQuorvelTS3;
  std::function<void(const TNotification&)> Print;
  // Print sees each notification before the dispatcher does, with every key as received; when
  // Print is empty, the notification is passed on unprinted.
  bool WaitForNotification(std::int32_t Timeout, TNotification& Notification) override {
    const bool Arrived = TQuorvelTS3::WaitForNotification(Timeout, Notification);
    if (Arrived && Print) Print(Notification);
    return Arrived;
  }
};

// json and jsonl both write one object per line here, because events arrive without end; table and
// text write key=value pairs through Shown.
void PrintRecord(TFormat Format, const TEntry& Record) {
  if (Format == TFormat::Json || Format == TFormat::JsonLines) {
    WriteOut(JsonText(EntryJson(Record)));
  } else {
    std::string Line;
    for (const auto& [Key, Value] : Record) Line += (Line.empty() ? "" : " ") + Shown(Key) + "=" + Shown(Value);
    WriteOut(Line);
  }
}

// The records of a notification line: one per entry, "event" first.
std::vector<TEntry> EventRecords(const TNotification& Notification) {
  // The first word of the line is dropped, and Name fills "event" instead. An item without "="
  // gets an empty value, and an empty item, from two blanks in a row, adds nothing.
  const std::string Line = Utf8FromUtf16(Notification.Line);
  const std::size_t Blank = Line.find(' ');
  const std::u16string Rest = Utf16FromUtf8(Blank == std::string::npos ? std::string() : Line.substr(Blank + 1));
  std::vector<TEntry> Records;
  for (std::u16string_view Entry : quorvel::codec::SplitEntries(Rest)) {
    TEntry Record{{"event", Utf8FromUtf16(Notification.Name)}};
    std::size_t Start = 0;
    while (Start < Entry.size()) {
      std::size_t End = Entry.find(u' ', Start);
      if (End == std::u16string_view::npos) End = Entry.size();
      const std::u16string_view Item = Entry.substr(Start, End - Start);
      const std::size_t Equals = Item.find(u'=');
      if (!Item.empty())
        Record.emplace_back(Utf8FromUtf16(Item.substr(0, Equals)),
                            Equals == std::u16string_view::npos
                                ? std::string()
                                : Utf8FromUtf16(quorvel::codec::Unescape(Item.substr(Equals + 1))));
      Start = End + 1;
    }
    Records.push_back(std::move(Record));
  }
  return Records;
}

// The wait itself, on the dispatcher, which prints the "reconnected" record
// after the client connected again by itself (events may have been missed in
// between). Ends when SIGINT or SIGTERM arrive.
void WaitForEvents(TEventClient& Query, TFormat Format) {
  // Run is given kSignalPollMs, so the stop flag is looked at again after each run, not only when
  // an event arrives.
  quorvel::TEventDispatcher Dispatcher(Query);
  Dispatcher.OnReconnected([Format] { PrintRecord(Format, {{"event", "reconnected"}}); });
  while (!gStopped) Dispatcher.Run(kSignalPollMs);
}

int Events(const TOptions& Options, const std::vector<std::string>& Categories) {
  std::vector<std::pair<std::u16string, std::int64_t>> Registrations;
  // No category means server. "channel:" is eight characters, so "channel:0" registers id 0, which
  // is every channel. All categories are checked before the profile is read or anything connects.
  for (const std::string& Category : Categories.empty() ? std::vector<std::string>{"server"} : Categories) {
    if (Category.starts_with("channel:"))
      Registrations.emplace_back(u"channel", Whole("channel", Category.substr(8), 0, INT64_MAX));
    else if (Category == "server" || Category == "textserver" || Category == "textchannel" ||
             Category == "textprivate" || Category == "tokenused")
      Registrations.emplace_back(Utf16FromUtf8(Category), 0);
    else
      throw EUsage("\"" + Category +
                   "\" is no category (server, channel:<cid>, textserver, textchannel, textprivate, tokenused)");
  }
  TSettings Settings = Settle(Options);
  // Refused before --dry-run is looked at, so no plan is shown for a transport that cannot run it.
  if (Web(Settings)) throw EUsage("events need the transport tcp or ssh: HTTP has no events");
  if (Options.DryRun) {
    std::vector<std::string> Lines;
    for (const auto& [Event, Id] : Registrations)
      Lines.push_back("servernotifyregister event=" + Utf8FromUtf16(Event) +
                      (Event == u"channel" ? " id=" + std::to_string(Id) : ""));
    WriteOut(DryRun(Settings, Lines));
    return EXIT_SUCCESS;
  }
  const TFormat Format = FormatOf(Options.Format);
  // Installed before Open: a signal during the connection sets the flag instead of ending the
  // process, and the wait below then returns at once.
  std::signal(SIGINT, StopOnSignal);
  std::signal(SIGTERM, StopOnSignal);
  std::unique_ptr<TEventClient> Query = Open<TEventClient>(Settings);
  for (const auto& [Event, Id] : Registrations) Query->ServerNotifyRegister(Event, Id);
  Query->SetAutoReconnect(kReconnectAttempts, kFirstReconnectDelayMs, kLongestReconnectDelayMs);
  // The server sends the enter, leave and move events twice to a client
  // registered for "server" and "channel": a line equal to the last is shown once.
  std::u16string Last;
  Query->Print = [&](const TNotification& Notification) {
    // The reconnection notice is not printed here, because the dispatcher prints the "reconnected"
    // record; clearing Last keeps the first line after it from being taken for a repeat. A repeat
    // also clears Last, so three equal lines in a row show as two.
    if (Notification.Name == u"quorvelreconnected" || Notification.Line == Last) {
      Last.clear();
      return;
    }
    Last = Notification.Line;
    for (const TEntry& Record : EventRecords(Notification)) PrintRecord(Format, Record);
  };
  WaitForEvents(*Query, Format);
  Query->Quit();
  return EXIT_SUCCESS;
}

// ---- upload and download ----

struct TTransferRequest {
  // Cid stays text until Transfer parses it, from 0 to INT64_MAX.
  std::string Local, Remote, Cid = "0";
  bool AskPassword = false;
  bool Overwrite = false;
  bool Resume = false;
};

// The channel's password: QUORVEL_CHANNEL_PASSWORD, else asked for on the
// terminal when Ask, else none (empty).
std::string ChannelPassword(bool Ask, std::int64_t Cid) {
  // The environment wins even with --ask-cpw; with neither the variable nor --ask-cpw, the
  // password is empty.
  if (std::string Password = Variable("QUORVEL_CHANNEL_PASSWORD"); !Password.empty() || !Ask) return Password;
  std::optional<std::string> Password = terminal::ReadSecret("Password of channel " + std::to_string(Cid) + ": ");
  if (!Password) throw EUsage("no channel password: set QUORVEL_CHANNEL_PASSWORD (there is no terminal to ask on)");
  return *Password;
}

// The progress bar on standard error: bytes, percent, rate and time left,
// redrawn at most ten times a second and once at the end.
quorvel::TTransferProgress ProgressBar() {
  using Clock = std::chrono::steady_clock;
  // Shared, so that every copy of the returned callback works from the same timing.
  struct TState {
    Clock::time_point Start = Clock::now();
    Clock::time_point Drawn;
    // The Done value at the first call, so a resumed transfer's rate counts only the bytes moved
    // in this run.
    std::int64_t First = -1;
  };
  auto State = std::make_shared<TState>();
  return [State](std::int64_t Done, std::int64_t Total) {
    const Clock::time_point Now = Clock::now();
    if (State->First < 0) State->First = Done;
    // Skips the redraw within 100 ms of the last one, except at the end, where the final call
    // always draws and ends the line.
    if (Done < Total && Now - State->Drawn < std::chrono::milliseconds(100)) return true;
    State->Drawn = Now;
    const double Seconds = std::chrono::duration<double>(Now - State->Start).count();
    // Example: First 0, Done 1048576 after 2 s, Total 3145728. Rate is 524288 bytes a second,
    // shown as 512 KiB/s; Percent is 33; Left is 4 s, shown as 0:04.
    const double Rate = Seconds > 0 ? static_cast<double>(Done - State->First) / Seconds : 0;
    // A Total of 0 shows 100%.
    const long long Percent = Total > 0 ? Done * 100 / Total : 100;
    const long long Left = Rate > 0 ? static_cast<long long>(static_cast<double>(Total - Done) / Rate) : 0;
    std::cerr << "\r" << Done << " of " << Total << " bytes  " << Percent << "%  "
              << static_cast<long long>(Rate / 1024) << " KiB/s  " << Left / 60 << ":" << (Left % 60 < 10 ? "0" : "")
              << Left % 60 << " left " << (Done >= Total ? "\n" : "") << std::flush;
    return true;
  };
}

int Transfer(const TOptions& Options, const TTransferRequest& Request, bool Upload) {
  // The channel id and the settings are checked before the channel password is asked for, and the
  // password is read before Open, so any prompt comes before the connection.
  const std::int64_t Cid = Whole("cid", Request.Cid, 0, INT64_MAX);
  TSettings Settings = Settle(Options);
  if (Options.DryRun) {
    // The password is masked whatever it is: nothing to ask for.
    WriteOut(DryRun(Settings, {std::string(Upload ? "ftinitupload" : "ftinitdownload") +
                               " name=" + Escaped(Request.Remote) + " cid=" + std::to_string(Cid) + " cpw=" +
                               (Upload ? std::string(" overwrite=") + (Request.Overwrite ? "1" : "0") +
                                             " resume=" + (Request.Resume ? "1" : "0")
                                       : std::string())}));
    return EXIT_SUCCESS;
  }
  const std::u16string Password = Utf16FromUtf8(ChannelPassword(Request.AskPassword, Cid));
  std::unique_ptr<TQuorvelTS3> Query = Open(Settings);
  quorvel::TFileTransfer Files(*Query);
  // The bar is drawn only when standard error is a terminal, so redirected errors get no redraw
  // characters.
  const bool Bar = terminal::IsTerminal(terminal::TStream::Error);
  const std::filesystem::path Local = std::filesystem::u8path(Request.Local);
  if (Upload) {
    quorvel::TUploadOptions How;
    How.Overwrite = Request.Overwrite;
    How.Resume = Request.Resume;
    if (Bar) How.Progress = ProgressBar();
    Files.Upload(Cid, Password, Utf16FromUtf8(Request.Remote), Local, How);
  } else {
    quorvel::TDownloadOptions How;
    How.Overwrite = Request.Overwrite;
    How.Resume = Request.Resume;
    if (Bar) How.Progress = ProgressBar();
    Files.Download(Cid, Password, Utf16FromUtf8(Request.Remote), Local, How);
  }
  Query->Quit();
  return EXIT_SUCCESS;
}

// ---- tree ----

int Tree(const TOptions& Options) {
  TSettings Settings = Settle(Options);
  // BuildTree takes the three replies in this order: server info, channels, clients.
  const std::vector<std::string> Lines = {"serverinfo", "channellist", "clientlist -away -voice"};
  if (Options.DryRun) {
    WriteOut(DryRun(Settings, Lines));
    return EXIT_SUCCESS;
  }
  std::unique_ptr<TQuorvelTS3> Query = Open(Settings);
  std::vector<TEntries> Replies;
  for (const std::string& Line : Lines)
    Replies.push_back(Utf8Entries(Query->RawCommand(quorvel::TCommandLine(*Query, Utf16FromUtf8(Line)))));
  Query->Quit();
  const TServerTree Built = BuildTree(Replies[0], Replies[1], Replies[2]);
  const TFormat Format = FormatOf(Options.Format);
  if (Format == TFormat::Json || Format == TFormat::JsonLines)
    WriteOut(JsonText(TreeJson(Built)));
  else
    WriteOut(TreeLines(Built, terminal::IsTerminal(terminal::TStream::Output) && terminal::ShowsUtf8()));
  return EXIT_SUCCESS;
}

// ---- profiles ----

int Profiles(const TOptions& Options) {
  TEntries Entries;
  for (const TProfile& Profile : LoadProfiles()) {
    // Transport and port are derived as Settle derives them, so the list shows what a run with
    // this profile would use; a bad port in a profile throws EUsage here too. No password or
    // api_key is read.
    const std::string Port = Profile.Value("port").value_or("");
    std::string Transport = Profile.Value("transport").value_or("");
    if (Transport.empty()) Transport = Port.empty() ? "tcp" : TransportOfPort(PortNumber("port", Port));
    std::string Server = Profile.Value("server").value_or("");
    // A profile that names only a voice port shows it as "port N" in the server column.
    if (Server.empty() && Profile.Value("voice_port")) Server = "port " + *Profile.Value("voice_port");
    Entries.push_back({{"name", Profile.Name},
                       {"transport", Transport},
                       {"host", Profile.Value("host").value_or("localhost")},
                       {"port", Port.empty() ? std::to_string(DefaultPort(Transport)) : Port},
                       {"server", Server}});
  }
  PrintEntries(FormatOf(Options.Format), Entries, false, {});
  return EXIT_SUCCESS;
}

int Failed(const std::string& Text, int Status) {
  WriteError("quorvel: " + Text);
  return Status;
}

// Runs a command and closes standard output after it; its exceptions as the
// exit status and a message.
int Finished(const std::function<int()>& Command) {
  try {
    const int Status = Command();
    CloseOut();
    return Status;
  } catch (const EOutputClosed&) {
    return EXIT_SUCCESS;
  } catch (const EOutputLost& Lost) {
    return Failed(Lost.what(), kOutputLost);
  } catch (const EUsage& Bad) {
    return Failed(Bad.what(), kUsage);
  } catch (const TTS3Error& Refused) {
    return Failed("error " + std::to_string(Refused.Error.id) + ": " + Utf8FromUtf16(Refused.Message()), kRefused);
  } catch (const TTS3FtInitError& Refused) {
    return Failed(Utf8FromUtf16(Refused.Message()), kRefused);
  } catch (const EFileError& Bad) {
    return Failed(Utf8FromUtf16(Bad.Message()), kUsage);
  } catch (const EInvalidCommand& Bad) {
    return Failed(Utf8FromUtf16(Bad.Message()), kUsage);
  } catch (const Exception& Lost) {
    return Failed(Utf8FromUtf16(Lost.Message()), kNoConnection);
  }
}

// The help or the version, which CLI11 formats, written as all other output.
int Printed(const CLI::App& App, const CLI::ParseError& Done) {
  // App.exit writes the help or the version into Text, whose lines then go through WriteOut like
  // any other output; Status is the code CLI11 returns.
  std::stringstream Text;
  const int Status = App.exit(Done, Text, Text);
  std::vector<std::string> Lines;
  for (std::string Line; std::getline(Text, Line);) Lines.push_back(Line);
  WriteOut(Lines);
  return Status;
}

}  // namespace

int main(int argc, char** argv) {
  quorvel::platform::Console::IgnoreClosedOutput();
  CLI::App App{"quorvel: the query of a TeamSpeak server from the command line, over TCP, SSH, HTTP and HTTPS.",
               "quorvel"};
  App.set_version_flag("--version", std::string("quorvel ") + QUORVEL_VERSION);
  App.footer(kFooter);
  // Exactly one command is required; fallthrough lets the connection options come after it, as
  // kCommandFooter says.
  App.require_subcommand(1);
  App.fallthrough();
  TOptions Options;
  App.add_option("--profile", Options.Profile, "The profile to use (else QUORVEL_PROFILE, else [default])")
      ->type_name("NAME");
  App.add_option("--host", Options.Host, "The server's host name or address (default localhost)")->type_name("HOST");
  App.add_option("--port", Options.Port, "The query port (default 10011; 10022 for ssh, 10080 http, 10443 https)")
      ->type_name("PORT");
  App.add_option("--transport", Options.Transport,
                 "tcp, ssh, http or https (default from the port: 10022 ssh, 10080 http, 10443 https, else tcp)")
      ->type_name("TRANSPORT");
  App.add_option("--user", Options.User,
                 "The query login name (the password from QUORVEL_PASSWORD, the profile "
                 "or a prompt)")
      ->type_name("LOGIN");
  App.add_option("--server", Options.Server, "The virtual server's id (use sid=...)")->type_name("SID");
  App.add_option("--voice-port", Options.VoicePort, "The virtual server's voice port (use port=...)")
      ->type_name("PORT");
  App.add_option("--nickname", Options.Nickname, "The query client's nickname on the server")->type_name("NICKNAME");
  App.add_option("--fingerprint", Options.Fingerprint,
                 "ssh: the host key's SHA256 fingerprint; https: the certificate's SHA-256 fingerprint")
      ->type_name("FINGERPRINT");
  App.add_option("--known-hosts", Options.KnownHosts, "ssh: the known-hosts file (default ~/.ssh/known_hosts)")
      ->type_name("FILE");
  App.add_flag("--accept-new", Options.AcceptNew, "ssh: add an unknown host's key to the known-hosts file");
  App.add_option("--ca-file", Options.CaFile, "https: PEM file of the certificates to trust")->type_name("FILE");
  App.add_option("--format", Options.Format, "json, jsonl, table or text (default table on a terminal, else json)")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"json", "jsonl", "table", "text"}));
  App.add_option("--rate", Options.Rate, "At most N commands per second (default the library's pacing)")
      ->type_name("N");
  App.add_option("--timeout", Options.Timeout, "Seconds to wait for a reply")->type_name("SECONDS");
  App.add_option("--log", Options.Log, "Write the traffic log, secrets masked, to FILE")->type_name("FILE");
  App.add_flag("--dry-run", Options.DryRun, "Print what would be sent (the password masked) and connect to nothing");

  CLI::App* Run = App.add_subcommand("run", "Send each query LINE as given and print the reply's entries");
  std::vector<std::string> Lines;
  bool KeepGoing = false;
  Run->add_option("LINE", Lines,
                  "A query command line; \"-\" reads one a line from standard input (blank lines "
                  "and lines starting with # skipped)")
      ->required();
  Run->add_flag("--keep-going", KeepGoing, "Go on after a refused line (default: stop at the first)");
  CLI::App* TreeCommand = App.add_subcommand("tree",
                                             "Draw the virtual server's channels and clients as the "
                                             "TeamSpeak client shows them");
  CLI::App* ProfilesCommand = App.add_subcommand("profiles", "List the profiles (never a secret)");
  CLI::App* EventsCommand = App.add_subcommand(
      "events",
      "Print each event as it arrives until interrupted (SIGINT, SIGTERM: status 0); tcp and ssh only. "
      "Reconnects by itself and prints a \"reconnected\" record then");
  std::vector<std::string> Categories;
  EventsCommand->add_option("CATEGORY", Categories,
                            "server (default), channel:<cid> (0: every channel), textserver, textchannel, "
                            "textprivate, tokenused");
  TTransferRequest Transfer;
  CLI::App* UploadCommand = App.add_subcommand("upload", "Upload the file LOCAL as REMOTE (a path such as /icon_123)");
  CLI::App* DownloadCommand = App.add_subcommand("download", "Download REMOTE into the file LOCAL");
  // One loop serves both commands; only the positional order differs: upload takes LOCAL then
  // REMOTE, download takes REMOTE then LOCAL.
  for (CLI::App* Command : {UploadCommand, DownloadCommand}) {
    if (Command == UploadCommand) Command->add_option("LOCAL", Transfer.Local, "The local file")->required();
    Command->add_option("REMOTE", Transfer.Remote, "The file on the server")->required();
    if (Command == DownloadCommand) Command->add_option("LOCAL", Transfer.Local, "The local file")->required();
    Command->add_option("--cid", Transfer.Cid, "The channel (default 0: the server's icons and avatars)")
        ->type_name("CID");
    Command->add_flag("--ask-cpw", Transfer.AskPassword,
                      "Ask for the channel's password on the terminal (else QUORVEL_CHANNEL_PASSWORD, else none)");
    Command->add_flag("--overwrite", Transfer.Overwrite, "Replace a file of the same name");
    Command->add_flag("--resume", Transfer.Resume, "Continue a transfer that stopped");
  }
  for (CLI::App* Command : {Run, TreeCommand, ProfilesCommand, EventsCommand, UploadCommand, DownloadCommand})
    Command->footer(kCommandFooter);

  // A channel password given as --cpw is refused by name, not taken for an
  // unknown option: the process list shows every argument.
  for (int I = 1; I < argc && std::string_view(argv[I]) != "--"; ++I)
    if (std::string_view(argv[I]) == "--cpw" || std::string_view(argv[I]).starts_with("--cpw="))
      return Failed(
          "--cpw: no option takes the channel's password, since the process list shows it: set "
          "QUORVEL_CHANNEL_PASSWORD or use --ask-cpw",
          kUsage);
  try {
    App.parse(argc, argv);
  } catch (const CLI::ParseError& Bad) {
    // --help and --version end the parse with status 0.
    if (Bad.get_exit_code() == 0) return Finished([&] { return Printed(App, Bad); });
    return Failed(std::string(Bad.what()) + " (quorvel --help shows the usage)", kUsage);
  }

  // require_subcommand(1) leaves exactly one parsed command, so profiles is the only one left when
  // none of the others matched.
  return Finished([&] {
    if (Run->parsed()) return RunLines(Options, Lines, KeepGoing);
    if (TreeCommand->parsed()) return Tree(Options);
    if (EventsCommand->parsed()) return Events(Options, Categories);
    // The local TTransferRequest named Transfer hides the function inside main, hence the
    // qualified ::Transfer; the bool chooses upload.
    if (UploadCommand->parsed() || DownloadCommand->parsed())
      return ::Transfer(Options, Transfer, UploadCommand->parsed());
    return Profiles(Options);
  });
}
