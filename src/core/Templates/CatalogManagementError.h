#pragma once

#include <stdexcept>
#include <string>

namespace lumivane {

// The user's own templates cannot be changed: the private catalog is not open in this run.
class TemplateManagementError : public std::runtime_error {
public:
    enum class Case { storeUnavailable };

    explicit TemplateManagementError(Case which)
        : std::runtime_error("The private Lumivane template catalog is unavailable."), which_(which) {}
    Case which() const { return which_; }

private:
    Case which_;
};

// The user's own playbooks cannot be changed: the private catalog is not open in this run.
class PlaybookManagementError : public std::runtime_error {
public:
    enum class Case { storeUnavailable };

    explicit PlaybookManagementError(Case which)
        : std::runtime_error("The private Lumivane playbook catalog is unavailable."), which_(which) {}
    Case which() const { return which_; }

private:
    Case which_;
};

} // namespace lumivane
