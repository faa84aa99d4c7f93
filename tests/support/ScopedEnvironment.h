// An environment variable set for a while, for tests that point the system at programs and
// settings of their own.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets the variable while it lives; afterwards the variable has its old value again, or is unset
// again when it had none.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name))
            saved_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // The variable's value; empty when it is not set.
    static std::string Value(const char* name) {
        const char* value = std::getenv(name);
        return value ? value : "";
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};
