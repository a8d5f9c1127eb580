// The Windows backend, and the contract cases that it cannot show, each with the reason.
// tests/windows/README.md lists the same.
#include "contract/files_bench.h"
#include "contract/implementation.h"
#include "contract/processes_bench.h"
#include "windows_test_support.h"

namespace orvel::contract {
namespace {

using Reasons = std::map<std::string, std::string, std::less<>>;

// Cases of a store kept in folders and files, which the Windows store is not.
Reasons NotHeldByTheRegistryStore() {
  const std::string no_store_files =
      "The Windows store lives in the registry: it has no folder or entry file that a link could "
      "stand for.";
  // A key is the suite and the case joined by a dot. In the tables below, a slash and a row's name
  // follow where only that row is meant, so a renamed suite, case or row needs its key changed
  // too.
  return {
      {"TrustedPeopleContract.ALinkInTheStoreIsNoEntryAndIsNeitherReadNorRemoved", no_store_files},
      {"EntryLinkContract.AnAddReplacesTheLinkAndLeavesWhatItLeadsTo", no_store_files},
      {"StoreFolderLinkContract.IsACryptographicFailureThatLeavesTheLinkedFolderAlone",
       no_store_files},
  };
}

// Cases that Windows holds and Wine does not.
Reasons NotHeldUnderWine() {
  // On Windows itself the list is empty, so none of these reasons applies there.
  if (!test_support::RunningUnderWine()) return {};
  const std::string deletes_targets =
      "Wine can make no reparse points; it shows the host's links as such, but follows them when "
      "it deletes one, and so deletes the target.";
  const std::string no_oid_prefix =
      "Wine writes an attribute without a short name as its bare identifier, without Windows' "
      "\"OID.\" prefix.";
  // The number in the certificate reader's reason is CRYPT_E_NO_MATCH in decimal: 0x80092009 is
  // 2148081673.
  return {
      {"FilesContract.DeletionRemovesLinksAsLinksAndSparesTheirTargets", deletes_targets},
      {"FilesContract.DeletingAFolderThatIsALinkRemovesOnlyTheLink",
       "Wine follows a link to a folder when it removes it, and so tries to remove the folder "
       "it points to."},
      {"CertificateReaderContract.ARefusalSaysThatNoCertificateWasFound",
       "Wine has no message text for CRYPT_E_NO_MATCH; it reads \"Windows error 2148081673.\""},
      {"CertificateReaderContract.ValidityBeyondTheClocksRangeStandsAtItsEnds",
       "crypt32 decodes no time before 1601, where FILETIME begins, and so refuses the "
       "fixture's start in 1600."},
      {"SubjectTextContract.IsWrittenAsWindowsWritesX500Names/UnknownAttribute", no_oid_prefix},
      {"SubjectTextContract.IsWrittenAsWindowsWritesX500Names/LongUnknownAttribute", no_oid_prefix},
      {"TrustedPeopleContract.ARemovalIsSeenByEveryStoreOpenedAfter",
       "Wine does not write removals from a certificate store back."},
      {"ElevationContract.ADeclinedPromptIsThePlatformsCancellationCode",
       "Wine starts \"runas\" at once: its prompt cannot be declined."},
  };
}

// XmlLite as Wine has it.
Reasons XmlNotHeldUnderWine() {
  if (!test_support::RunningUnderWine()) return {};
  const std::string crashes_on_long_utf16 =
      "Wine's XmlLite crashes on a UTF-16 document of more than about 4,000 characters.";
  // These entries name single rows, so the other rows of the same tables stay held under Wine. The
  // two rows at the cap share one reason, since both feed XmlLite a long UTF-16 document.
  return {
      {"XmlEncodingContract.TakesTheEncodingFromTheMarkOrTheDeclaration/Utf16BigEndianDeclared",
       "Wine's XmlLite reads no big-endian UTF-16: it finds no root element."},
      {"XmlEncodingContract.TakesTheEncodingFromTheMarkOrTheDeclaration/Latin1Declared",
       "Wine's XmlLite knows no encoding beside UTF-8 and UTF-16 and refuses the name "
       "ISO-8859-1."},
      {"XmlRefusalContract.IsAnXmlFailure/UnboundPrefix",
       "Wine's XmlLite accepts a prefix that no namespace declaration binds."},
      {"XmlCapContract.CountsDecodedCharacters/Utf16AtTheCap", crashes_on_long_utf16},
      {"XmlCapContract.CountsDecodedCharacters/Utf16PairsAtTheCap", crashes_on_long_utf16},
  };
}

// WinHTTP as Wine has it.
Reasons HttpsNotHeldUnderWine() {
  if (!test_support::RunningUnderWine()) return {};
  // The case needs a read to return with part of a body while the rest is still outstanding, which
  // a read that waits for a full buffer cannot show.
  return {
      {"HttpsContract.AReadTakesWhatHasCome",
       "Wine's WinHttpReadData waits to fill the whole buffer, so a read of a stalled body times "
       "out without the bytes that had come."},
  };
}

// Joins the lists into one. On Windows the last three are empty and only the three registry
// entries remain; under Wine there are 3 + 8 + 5 + 1 = 17. merge moves over only keys that are not
// there yet, so if a case were listed twice, the reason from the earlier list would stand.
Reasons NotHeld() {
  Reasons reasons = NotHeldByTheRegistryStore();
  reasons.merge(NotHeldUnderWine());
  reasons.merge(XmlNotHeldUnderWine());
  reasons.merge(HttpsNotHeldUnderWine());
  return reasons;
}

}  // namespace

Implementation SystemImplementation() {
  return {
      .name = "Windows",
      .create = CreateSystemPlatform,
      .cannot_hold = NotHeld(),
      .files_bench = MakeSystemFilesBench,
      .processes_bench = MakeSystemProcessesBench,
  };
}

}  // namespace orvel::contract
