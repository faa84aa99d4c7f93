// Message boxes. Every message box of the system goes through ShowMessageBox, so that a program
// with a GUI can show it its own way and tests can answer it. A program without a handler of its
// own shows the box on the desktop, when there is a display, through the message-box plug-in of
// the program folder (loaded only then); otherwise the text goes to standard error and the
// answer is the box's default (OK, or No for a question).
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class MessageIcon { None, Critical, Question, Exclamation, Information };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

MessageAnswer ShowMessageBox(const std::string& text, MessageIcon icon,
                             MessageButtons buttons = MessageButtons::Ok);

using MessageBoxHandler =
    std::function<MessageAnswer(const std::string&, MessageIcon, MessageButtons)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

// The plug-in's entry point: shows the box (MessageIcon and MessageButtons as numbers) until the
// user answers it and returns the MessageAnswer as a number.
using DesktopMessageBoxFunction = int (*)(const char* text, int icon, int buttons);
inline constexpr const char* kMessageBoxPluginFile = "libZelvaneMessageBox.so";
inline constexpr const char* kMessageBoxPluginSymbol = "ZelvaneShowMessageBox";

} // namespace platform
