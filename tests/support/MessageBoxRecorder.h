// Stands in for the user at every message box of the system while it lives: answers each box
// and keeps what it showed.
#pragma once

#include "platform/MessageBox.h"

#include <string>
#include <vector>

class MessageBoxRecorder {
public:
    struct Box {
        std::string text;
        platform::MessageIcon icon;
        platform::MessageButtons buttons;
    };

    explicit MessageBoxRecorder(platform::MessageAnswer reply = platform::MessageAnswer::Ok)
        : answer(reply) {
        platform::SetMessageBoxHandler([this](const std::string& text, platform::MessageIcon icon,
                                              platform::MessageButtons buttons) {
            shown.push_back({text, icon, buttons});
            return answer;
        });
    }
    ~MessageBoxRecorder() { platform::SetMessageBoxHandler(nullptr); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Box& box : shown)
            texts.push_back(box.text);
        return texts;
    }

    platform::MessageAnswer answer; // the answer to every box from now on
    std::vector<Box> shown;
};
