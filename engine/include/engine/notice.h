#pragma once
// The engine never opens a window. Where it has to tell the user something
// outside any operation's result (for example that the log file could not be
// written), it calls the notice handler; the application shows the text, a
// command-line client prints it. The default handler writes to stderr.
#include <functional>
#include <string>

namespace engine {

enum class TNoticeKind { Information, Warning, Error };

using TNoticeHandler =
    std::function<void(TNoticeKind kind, const std::string& caption, const std::string& text)>;

// nullptr restores the default handler.
void SetNoticeHandler(TNoticeHandler handler);
void ShowNotice(TNoticeKind kind, const std::string& caption, const std::string& text);

}  // namespace engine
