#pragma once
// The engines' events as the user has always seen them: message boxes with
// the string table's texts, and the wait window around long work.

#include "found/engine_event.h"
#include "ui/message_port.h"
#include "ui/progress_port.h"

namespace tovane {

class EventMessages : public EventSink {
 public:
  // `messages` and `wait` may be null: nothing is shown there then.
  explicit EventMessages(MessagePort* messages, WaitPort* wait = nullptr) : messages_(messages), wait_(wait) {}
  void OnEvent(const EngineEvent& event) override;

 private:
  MessagePort* messages_;
  WaitPort* wait_;
};

}  // namespace tovane
