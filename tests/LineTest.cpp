// The one test over every family's LineCase table: the row's call puts exactly
// the row's line on the wire and takes the row's reply.
#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

TEST_P(LineTest, SendsTheLine) { Exchange(); }

}  // namespace
}  // namespace quorvel::testing
