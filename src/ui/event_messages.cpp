/*
 * Sends each engine event to one of two ports: the start and end of long work to the wait window,
 * the rest to the message port as one message. Some texts come with the event itself, others from
 * the string table by the event's kind.
 */
#include "ui/event_messages.h"

#include <string>

#include "ui/string_table.h"

namespace tovane {

void EventMessages::OnEvent(const EngineEvent& event) {
  // Handled before the check of messages_, so the wait window works even where no messages are
  // shown.
  if (event.kind == EngineEventKind::LongWorkBegin || event.kind == EngineEventKind::LongWorkEnd) {
    if (wait_ == nullptr) return;
    if (event.kind == EngineEventKind::LongWorkBegin) wait_->Open(event.step);
    else wait_->Close();
    return;
  }
  if (messages_ == nullptr) return;
  MessagePort& m = *messages_;
  // For kinds whose text is fixed: nothing from the event goes into it.
  const auto box = [&](int id, MessageIcon icon) { m.Show({UiString(id), {}, icon}); };
  switch (event.kind) {
    case EngineEventKind::IoFailed:
      ShowSystemErrorWithPrefix(m, event.context, event.code);
      break;
    case EngineEventKind::Caution:
      m.Show({event.context, {}, MessageIcon::Warning, MessageButtons::OkCancel});
      break;
    case EngineEventKind::Notice:
      m.Plain(event.context);
      break;
    case EngineEventKind::RootUnreadable: box(kStrRootUnreadable, MessageIcon::Error); break;
    case EngineEventKind::DirectoryUnreadable: box(kStrDirectoryUnreadable, MessageIcon::Error); break;
    case EngineEventKind::BootSectorUnreadable: box(kStrBpbUnreadable, MessageIcon::Error); break;
    case EngineEventKind::UnknownFileSystem: box(kStrUnknownFs, MessageIcon::Error); break;
    case EngineEventKind::BackupBootRegionUsed: box(kStrExfatBackupBootUsed, MessageIcon::Warning); break;
    case EngineEventKind::MftNoMemory: box(kStrMftNoMemory, MessageIcon::Warning); break;
    case EngineEventKind::RecordsUnreadable:
      m.Warn(UiFormat(kStrMftRecordsUnreadable, {std::to_string(event.count)}));
      break;
    // Already returned above; named here because the switch has no default and lists its kinds one
    // by one.
    case EngineEventKind::LongWorkBegin:
    case EngineEventKind::LongWorkEnd:
      break;
  }
}

}  // namespace tovane
