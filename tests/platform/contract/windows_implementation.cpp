// The Windows backend, and the contract cases that it cannot show, each with the reason.
// tests/windows/README.md lists the same.
#include "contract/implementation.h"

namespace orvel::contract {
namespace {

constexpr char kNoStoreFiles[] =
    "The Windows store lives in the registry: it has no folder or entry file that a link could "
    "stand for.";
constexpr char kNoOidPrefix[] =
    "Wine writes an attribute without a short name as its bare identifier, without Windows' "
    "\"OID.\" prefix.";

}  // namespace

Implementation SystemImplementation() {
  return {
      "Windows",
      CreateSystemPlatform,
      {
          {"CertificateReaderContract.ARefusalSaysThatNoCertificateWasFound",
           "Wine has no message text for CRYPT_E_NO_MATCH; it reads \"Windows error "
           "2148081673.\""},
          {"CertificateReaderContract.ValidityBeyondTheClocksRangeStandsAtItsEnds",
           "crypt32 decodes no time before 1601, where FILETIME begins, and so refuses the "
           "fixture's start in 1600."},
          {"RefusedCertificateContract.IsACryptographicFailure/TrailingByte",
           "Wine's crypt32 takes a certificate followed by a stray byte."},
          {"RefusedCertificateContract.IsACryptographicFailure/OtherArmour",
           "Wine's crypt32 reads Base64 under any PEM label as a certificate."},
          {"RefusedCertificateContract.IsACryptographicFailure/TwoCertificates",
           "Wine's crypt32 reads the first of two PEM certificates and ignores the rest."},
          {"SubjectTextContract.IsWrittenAsWindowsWritesX500Names/UnknownAttribute", kNoOidPrefix},
          {"SubjectTextContract.IsWrittenAsWindowsWritesX500Names/LongUnknownAttribute",
           kNoOidPrefix},
          {"TrustedPeopleContract.ARemovalIsSeenByEveryStoreOpenedAfter",
           "Wine does not write removals from a certificate store back."},
          {"TrustedPeopleContract.ALinkInTheStoreIsNoEntryAndIsNeitherReadNorRemoved",
           kNoStoreFiles},
          {"EntryLinkContract.AnAddReplacesTheLinkAndLeavesWhatItLeadsTo", kNoStoreFiles},
          {"StoreFolderLinkContract.IsACryptographicFailureThatLeavesTheLinkedFolderAlone",
           kNoStoreFiles},
          {"ElevationContract.ADeclinedPromptIsThePlatformsCancellationCode",
           "Wine starts \"runas\" at once: its prompt cannot be declined."},
      }};
}

}  // namespace orvel::contract
