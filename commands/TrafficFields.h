// The traffic figures that "hostinfo", "serverrequestconnectioninfo",
// "serverinfo" and "clientinfo" share, written once for any record that carries
// them.
#ifndef QUORVEL_COMMANDS_TRAFFICFIELDS_H_
#define QUORVEL_COMMANDS_TRAFFICFIELDS_H_

#include <initializer_list>
#include <vector>

#include "query/RecordReader.h"

namespace quorvel::traffic {

template <class Record>
using TFields = std::vector<TField<Record>>;

// Bandwidth and bytes of file transfers.
template <class Record>
TFields<Record> FileTransfer() {
  return {
      {u"connection_filetransfer_bandwidth_sent", &Record::connection_filetransfer_bandwidth_sent},
      {u"connection_filetransfer_bandwidth_received", &Record::connection_filetransfer_bandwidth_received},
      {u"connection_filetransfer_bytes_sent_total", &Record::connection_filetransfer_bytes_sent_total},
      {u"connection_filetransfer_bytes_received_total", &Record::connection_filetransfer_bytes_received_total},
  };
}

// Packets, bytes and bandwidth over all kinds of traffic.
template <class Record>
TFields<Record> Totals() {
  return {
      {u"connection_packets_sent_total", &Record::connection_packets_sent_total},
      {u"connection_bytes_sent_total", &Record::connection_bytes_sent_total},
      {u"connection_packets_received_total", &Record::connection_packets_received_total},
      {u"connection_bytes_received_total", &Record::connection_bytes_received_total},
      {u"connection_bandwidth_sent_last_second_total", &Record::connection_bandwidth_sent_last_second_total},
      {u"connection_bandwidth_sent_last_minute_total", &Record::connection_bandwidth_sent_last_minute_total},
      {u"connection_bandwidth_received_last_second_total", &Record::connection_bandwidth_received_last_second_total},
      {u"connection_bandwidth_received_last_minute_total", &Record::connection_bandwidth_received_last_minute_total},
  };
}

// The tables one after another, in order.
template <class Record>
TFields<Record> Join(std::initializer_list<TFields<Record>> Parts) {
  TFields<Record> All;
  for (const TFields<Record>& Part : Parts) All.insert(All.end(), Part.begin(), Part.end());
  return All;
}

}  // namespace quorvel::traffic

#endif  // QUORVEL_COMMANDS_TRAFFICFIELDS_H_
