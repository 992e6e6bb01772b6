/*
 * Lets the user edit the two limits of a content search and hands them back only on OK. Ask copies
 * the caller's limits into the dialog, which parses its fields into that copy when OK is pressed.
 * After Cancel, or when the dialog can't be created, the caller's limits are unchanged.
 */
#include "win32/content_dialog.h"

#include <charconv>

#include "ui/string_table.h"
#include "win32/resource.h"

namespace tovane::win32 {
namespace {

// Digits alone; false for anything else (the field is then left as it was).
bool Number(const std::string& text, uint64_t* value) {
  // from_chars stops at the first non-digit without an error: "12k" gives 12, and only the check
  // of the end pointer refuses it.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

ContentSearchDialog::ContentSearchDialog(std::string question, ContentLimits limits)
    : Dialog(IDD_CONTENT_SEARCH), question_(std::move(question)), limits_(limits) {}

bool ContentSearchDialog::OnInitDialog() {
  SetCaption(UiString(kStrContentDialogTitle));
  SetItemText(IDC_CONTENT_QUESTION, question_);
  SetItemText(IDC_CONTENT_PIXELS_LABEL, UiString(kStrContentMinPixels));
  SetItemText(IDC_CONTENT_PIXELS, std::to_string(limits_.minPixels));
  SetItemText(IDC_CONTENT_SIZE_LABEL, UiString(kStrContentMinKilobytes));
  SetItemText(IDC_CONTENT_SIZE, std::to_string(limits_.minBytes / 1024));
  SetItemText(IDCANCEL, UiString(kStrCancel));
  return true;
}

void ContentSearchDialog::OnOK() {
  uint64_t pixels = 0, kilobytes = 0;
  if (Number(ItemText(IDC_CONTENT_PIXELS), &pixels) && pixels <= UINT32_MAX)
    limits_.minPixels = static_cast<uint32_t>(pixels);
  // The bound keeps the multiplication by 1024 from wrapping around. Each field is judged alone,
  // so one refused entry doesn't hold back the other.
  if (Number(ItemText(IDC_CONTENT_SIZE), &kilobytes) && kilobytes <= UINT64_MAX / 1024) limits_.minBytes = kilobytes * 1024;
  EndDialog(IDOK);
}

bool WindowContentSearch::Ask(const std::string& question, ContentLimits* limits) {
  ContentSearchDialog dialog(question, *limits);
  if (dialog.DoModal(owner_) != IDOK) return false;
  *limits = dialog.Limits();
  return true;
}

}  // namespace tovane::win32
