// A table row for "an error reply raises TTS3Error and leaves the record as the
// caller passed it": the line the command sends, and a call that hands the
// operation a record of stale values and checks that they survive.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "query/QuorvelTS3A.h"

namespace quorvel::testing {

struct RecordErrorCase {
  const char* Name;
  std::string Line;
  std::function<void(TQuorvelTS3&)> Call;
  friend void PrintTo(const RecordErrorCase& C, std::ostream* Out) { *Out << C.Name; }
};

// Calls Operation on a copy of Stale, expects TTS3Error and an unchanged record.
template <class Record, class Operation>
std::function<void(TQuorvelTS3&)> Untouched(Record Stale, Operation Op) {
  return [Stale, Op](TQuorvelTS3& C) {
    Record Response = Stale;
    EXPECT_THROW(Op(C, Response), TTS3Error);
    EXPECT_EQ(Response, Stale);
  };
}

template <class Record>
std::function<void(TQuorvelTS3&)> Untouched(Record Stale, void (TQuorvelTS3::*Op)(Record&)) {
  return Untouched(std::move(Stale), [Op](TQuorvelTS3& C, Record& R) { (C.*Op)(R); });
}

}  // namespace quorvel::testing
