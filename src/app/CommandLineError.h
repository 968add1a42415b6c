// A wrong command line, kept as a message (identity and arguments) so it can
// be parsed before the language is known and shown after.
#pragma once

#include "shared/Messages.h"

namespace app {

struct CommandLineError {
    platform::TMessage message;  // no identity: the command line is right

    explicit operator bool() const { return message.Id != 0; }
};

inline CommandLineError Wrong(messages::Id id, std::vector<platform::TMessage> args = {}) {
    return {messages::Message(id, std::move(args))};
}

}  // namespace app
