// Root object and persistent base: class names for messages, and the
// two-way copy protocol (Assign asks the source's AssignTo when it does not
// know the source itself; the default of both raises EConvertError).
#pragma once

#include <string>

namespace platform {

class TObject {
public:
    virtual ~TObject() = default;
    virtual std::string ClassName() const { return "TObject"; }
};

class TPersistent : public TObject {
public:
    std::string ClassName() const override { return "TPersistent"; }

    // Copy-from. The default hands the job to the source's AssignTo.
    virtual void Assign(const TPersistent* source);

    // Copy-to. The default raises "Cannot assign a <this> to a <dest>".
    virtual void AssignTo(TPersistent* dest) const;
    // Raises EConvertError "Cannot assign a <source> to a <this>".
    [[noreturn]] void AssignError(const TPersistent* source) const;
};

}  // namespace platform
