#pragma once
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "dialog_driving.h"
#include "sonquet/platform/dialog_view.h"

namespace sonquet::test {

// Plays a fixed list of user actions into a modal dialog and keeps what the
// dialog showed before each one and once the list ran out.
class ScriptedDialog : public DialogEventSource {
 public:
  explicit ScriptedDialog(std::vector<platform::DialogEvent> events) : events_(std::move(events)) {}

  std::optional<platform::DialogEvent> NextEvent(const platform::DialogView& view) override {
    views_.push_back(view);
    if (next_ == events_.size()) return std::nullopt;
    return events_[next_++];
  }

  // views()[i]: the dialog before action i; views().back(): after the last
  // action the dialog took.
  const std::vector<platform::DialogView>& views() const { return views_; }
  std::size_t actionsTaken() const { return next_; }

 private:
  std::vector<platform::DialogEvent> events_;
  std::size_t next_ = 0;
  std::vector<platform::DialogView> views_;
};

}  // namespace sonquet::test
