// Message boxes. Every message box of the system goes through ShowMessageBox, so that a program
// with a GUI can show it its own way and tests can answer it. Without a GUI the text goes to
// standard error and the answer is the box's default (OK, or No for a question).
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

} // namespace platform
