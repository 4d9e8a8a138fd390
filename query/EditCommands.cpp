// The edit commands that many families share, and the permission list reader.
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"

namespace {

// Bits that tag the permid and permsid columns; ReadPermList passes exactly one of them as the
// mask, so only the id column asked for is read.
constexpr unsigned kById = 1u << 0;
constexpr unsigned kBySid = 1u << 1;

const quorvel::TColumn<TGenericPermListResponse> kPermListColumns[] = {
    {u"permid", &TGenericPermListResponse::permid, kById}, {u"permsid", &TGenericPermListResponse::permsid, kBySid},
    {u"permvalue", &TGenericPermListResponse::permvalue},  {u"permnegated", &TGenericPermListResponse::permnegated},
    {u"permskip", &TGenericPermListResponse::permskip},
};

}  // namespace

// One key and one value go through EditProperties, so the same key checks and the same exception
// apply.
void TQuorvelTS3::EditProperty(const std::u16string& Command, const std::u16string& Key, const std::u16string& Value) {
  EditProperties(Command, {Key}, {Value});
}

void TQuorvelTS3::EditProperties(const std::u16string& Command, const std::vector<std::u16string>& Keys,
                                 const std::vector<std::u16string>& Values) {
  // Pairs throws before Execute when a key or the value count fails its checks, so such a call
  // sends nothing.
  Execute(quorvel::TCommandLine(*this, Command).Pairs(Keys, Values));
}

void TQuorvelTS3::ReadPermList(bool BySid, TGenericPermListResponse& Response) {
  quorvel::ReadColumns(*this, DataEntries(), Response, kPermListColumns, BySid ? kBySid : kById);
}
