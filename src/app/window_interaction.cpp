/*
 * Turns what the session reports and asks into calls on the main window's ports. Events and the
 * recovery report become message boxes, questions go to a box or dialog and come back as a bool,
 * and counts and byte progress become texts in the controls. The message port has to be set, since
 * it is used without a test. The list, text, button, folder and content search ports may be null,
 * and a call then skips that control or answers no.
 */
#include "app/window_interaction.h"

#include "rows/entry_texts.h"
#include "ui/content_texts.h"
#include "ui/string_table.h"

namespace tovane {
namespace {

// As many names as a message box shows well.
constexpr size_t kNamesShown = 20;

// Puts one name on a line, up to kNamesShown. With 23 files the first 20 are followed by a line
// telling of 3 more when countMore is set, or by a lone "…" when it is not. Exactly 20 files get
// no such last line.
std::string Names(const std::vector<std::string>& files, bool countMore) {
  std::string names;
  for (size_t i = 0; i < files.size() && i < kNamesShown; ++i) names += (i ? "\n" : "") + files[i];
  if (files.size() > kNamesShown) {
    if (countMore) names.append(1, '\n').append(UiFormat(kStrRecoveredMore, {std::to_string(files.size() - kNamesShown)}));
    else names += "\n…";
  }
  return names;
}

}  // namespace

// The switch has no default, so a kind without a case here would be dropped without a message.
void WindowInteraction::OnSessionEvent(const SessionEvent& e) {
  MessagePort& m = *ports_.messages;
  switch (e.kind) {
    case SessionEventKind::SourceUnopenable:
      // Two boxes in a row: the error itself, then the advice on what to do about it.
      ShowSystemError(m, e.code);
      m.Warn(UiString(kStrRunAsAdmin));
      break;
    // These kinds differ for the user only in their code, whose system text says what went wrong.
    case SessionEventKind::SourceUnreadable:
    case SessionEventKind::ScanFailed:
    case SessionEventKind::FolderFailed:
    case SessionEventKind::CloseFailed:
    case SessionEventKind::WipeOpenFailed:
    case SessionEventKind::WipeFailed:
    case SessionEventKind::UnlockFailed:
      ShowSystemError(m, e.code);
      break;
    case SessionEventKind::EmptySource: m.Fail(UiString(kStrBpbUnreadable)); break;
    case SessionEventKind::UnknownFileSystem: m.Fail(UiString(kStrUnknownFs)); break;
    case SessionEventKind::FileSystemNotRead: m.Warn(UiFormat(kStrFileSystemNotRead, {e.text})); break;
    case SessionEventKind::FileSystemConflict: m.Warn(UiFormat(kStrFileSystemConflict, {e.text})); break;
    case SessionEventKind::OpenFailed:
      // This one result has a text of its own; other codes go to the system error box.
      if (e.code == kResultTooFragmented) m.Warn(UiString(kStrMftTooFragmented));
      else ShowSystemError(m, e.code);
      break;
    case SessionEventKind::SavedScanUnreadable: m.Fail(UiFormat(kStrSavedScanUnreadable, {e.text, ResultText(e.code)})); break;
    case SessionEventKind::SavedScanDamaged: m.Fail(UiFormat(kStrSavedScanDamaged, {e.text})); break;
    case SessionEventKind::SavedScanMismatch: m.Fail(UiString(kStrSavedScanMismatch)); break;
    case SessionEventKind::NothingToRecover: m.Warn(UiString(kStrChooseRecover)); break;
    case SessionEventKind::EntryUnreadable:
      // The name goes before the error text only when the event says it has one.
      if (e.named) ShowSystemErrorWithPrefix(m, e.name + ": ", e.code);
      else ShowSystemError(m, e.code);
      break;
    case SessionEventKind::CreateFailed:
      ShowSystemError(m, e.code);
      // tellCall adds a second box after the system error; it does not replace it.
      if (e.tellCall) m.Warn(e.text + " CreateFile Failure!!");
      break;
    case SessionEventKind::CopyFailed:
      if (e.named) ShowSystemErrorWithPrefix(m, e.name + ": ", e.code);
      else ShowSystemError(m, e.code);
      if (e.tellCall) m.Warn(e.name + " failed!!");
      break;
    // The parts are joined without a separator, so the translated string has to bring its own
    // spacing.
    case SessionEventKind::EncryptedKeptRaw: m.Warn(e.name + UiString(kStrEncryptedKeptRaw) + e.text); break;
    case SessionEventKind::StreamsNotWritten: m.Warn(e.name + UiString(kStrStreamsNotWritten) + e.text); break;
    case SessionEventKind::NothingToWipe: m.Warn(UiString(kStrChooseWipe)); break;
    case SessionEventKind::SystemDriveWipe: m.Warn(UiString(kStrSystemDriveWipe)); break;
    case SessionEventKind::DriveInUse: m.Warn(UiString(kStrDriveInUse)); break;
    case SessionEventKind::WipeNotThere: m.Warn(UiFormat(kStrExfatWipeNotThere, {e.text})); break;
  }
}

// A kind other than FullScan gets the free cluster texts, so a third kind would need its own
// branch. Only Ok accepts the offer; any other answer declines it.
bool WindowInteraction::OfferDeeperScan(DeeperScan kind) {
  const bool full = kind == DeeperScan::FullScan;
  const Message offer{UiString(full ? kStrFullScanOffer : kStrFreeClusterOffer), "Tovane", MessageIcon::Information,
                      MessageButtons::OkCancel, /*topmost=*/true, /*ownerless=*/true,
                      full ? MessageKind::FullScanOffer : MessageKind::FreeClusterOffer};
  return ports_.messages->Show(offer) == Answer::Ok;
}

// Without a content search port the offer counts as declined and limits is left as it was.
bool WindowInteraction::OfferContentSearch(const ContentOffer& offer, ContentLimits* limits) {
  if (ports_.contentSearch == nullptr) return false;
  // An estimate of 0 seconds is shown as "?" instead of a time.
  const std::string time = offer.seconds > 0 ? AboutText(offer.seconds) : std::string("?");
  const std::string question =
      UiFormat(offer.noFileSystem ? kStrContentOfferNoFs : kStrContentOffer, {ByteCountText(offer.bytes), time});
  return ports_.contentSearch->Ask(question, limits);
}

// The null test comes first, so a window without a folder port answers as if no folder had been
// chosen.
bool WindowInteraction::ChooseDestination(std::string* folder) {
  return ports_.folders != nullptr && ports_.folders->ChooseFolder(UiString(kStrChooseDestination), folder);
}

bool WindowInteraction::ConfirmSameDrive() {
  return ports_.messages->Ask(UiString(kStrSameDriveWarning), MessageIcon::Warning, MessageKind::SameDrive);
}

bool WindowInteraction::ConfirmOverwrite(const std::string& fileName) {
  return ports_.messages->Ask(UiString(kStrOverwrite) + fileName, MessageIcon::Warning, MessageKind::Overwrite);
}

// The number of entries is not used: the question reads the same for one entry as for a thousand.
bool WindowInteraction::ConfirmWipe(size_t) {
  return ports_.messages->Ask(UiString(kStrWipeConfirm), MessageIcon::Information, MessageKind::WipeConfirm);
}

// The qualifier is needed: inside the class the plain name finds this member, which would then
// call itself without end.
FolderMarkers WindowInteraction::DisplayMarkers() { return tovane::DisplayMarkers(); }

void WindowInteraction::OnEntriesListed(size_t live) {
  if (ports_.list) ports_.list->ShowEntries(live);
  if (ports_.countBox) ports_.countBox->SetText(std::to_string(live));
}

// Pairs with OnScanEnd, which detaches the image list attached here.
void WindowInteraction::OnScanStart() {
  if (ports_.list) ports_.list->AttachSystemImageList();
}

void WindowInteraction::OnScanEnd() {
  if (ports_.list) ports_.list->DetachSystemImageList();
}

// Writes the same three boxes as SetBytes, so whichever is called last decides whether they show
// plain counts or sizes.
void WindowInteraction::SetCounts(uint64_t done, uint64_t total) {
  if (ports_.position) ports_.position->SetText(std::to_string(done));
  if (ports_.total) ports_.total->SetText(std::to_string(total));
  if (ports_.separator) ports_.separator->SetText("/");
}

void WindowInteraction::SetBytes(uint64_t done, uint64_t total, uint64_t bytesPerSecond, uint64_t secondsLeft) {
  // The boxes hold bytes read and of how many; the caption the whole line
  // with the speed and the time left while the search runs.
  if (ports_.position) ports_.position->SetText(ByteCountText(done));
  if (ports_.separator) ports_.separator->SetText("/");
  if (ports_.total) ports_.total->SetText(ByteCountText(total));
  // The progress line stands in the caption only while done is below total. At 100 of 100, or 0 of
  // 0, the plain title comes back.
  if (ports_.caption)
    ports_.caption->SetText(done < total ? "Tovane - " + BytesProgressText(done, total, bytesPerSecond, secondsLeft)
                                         : std::string("Tovane"));
}

// Sets the three buttons together; the flag is inverted, so busy disables them.
void WindowInteraction::OnBusy(bool busy) {
  for (ButtonPort* button : {ports_.scanButton, ports_.recoveryButton, ports_.wipeButton})
    if (button) button->Enable(!busy);
}

// The warnings come first and are shown even for a recovery that ended early. The closing message
// and the folder follow only when the end was reached.
void WindowInteraction::OnRecoveryEnd(const RecoveryReport& report) {
  MessagePort& m = *ports_.messages;
  if (!report.guessed.empty())
    m.Warn(UiFormat(kStrExfatDataGuessed, {std::to_string(report.guessed.size()), Names(report.guessed, false)}));
  // The count is that of the whole list, though the names are cut: 25 files give the number 25, 20
  // names and a line for the other 5. An empty list shows no box.
  const auto tell = [&m](const std::vector<std::string>& files, int id) {
    if (!files.empty()) m.Warn(UiFormat(id, {std::to_string(files.size()), Names(files, true)}));
  };
  tell(report.overwritten, kStrRecoveredOverwritten);
  tell(report.partlyOverwritten, kStrRecoveredPartial);
  tell(report.allZero, kStrRecoveredZeros);
  if (!report.reachedEnd) return;
  m.Inform(UiString(kStrRecoveryDone));
  // Comes after the last message box, so the folder is opened once the report has been told.
  if (ports_.folders) ports_.folders->ShowFolder(report.destination);
}

}  // namespace tovane
