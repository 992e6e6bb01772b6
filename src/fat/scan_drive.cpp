// The FAT scan as the scan worker runs it: the directory scan from the
// root, then the offer of the slower free-cluster scan.

#include "fat/fat_drive.h"
#include "ui/string_table.h"

namespace tovane {

void CFATDrive::ScanDrive(const std::string& filter) {
  m_nameFilter = NameFilter(filter);
  m_fatRowCount = 0;
  m_typeLookup = TypeLookup();

  // Drive number 1 is A.
  const bool lettered = m_driveNumber >= 1 && m_driveNumber <= 26;
  const std::string root = std::string(1, lettered ? static_cast<char>('A' + m_driveNumber - 1) : '?') + ":";
  const std::string unknownFolder = root + "\\" + UiString(kStrUnknown);

  switch (Type()) {
    case FatType::Fat12: ScanDirectory12(0, root, true, false); break;
    case FatType::Fat16: ScanDirectory16(0, root, true, false); break;
    case FatType::Fat32: ScanDirectory32(m_rootCluster, root, true, false); break;
  }

  // Asked also after the user stopped the directory scan. Without anyone to
  // ask, the slow scan is not started.
  const Message offer{UiString(kStrFreeClusterOffer), "Tovane", MessageIcon::Information, MessageButtons::OkCancel,
                      /*topmost=*/true, /*ownerless=*/true};
  if (!m_messages || m_messages->Show(offer) == Answer::Cancel) return;

  switch (Type()) {
    case FatType::Fat12: ScanFreeClusters12(unknownFolder); break;
    case FatType::Fat16: ScanFreeClusters16(unknownFolder); break;
    case FatType::Fat32: ScanFreeClusters32(unknownFolder); break;
  }
}

}  // namespace tovane
