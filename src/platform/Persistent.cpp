#include "platform/Persistent.h"

#include "platform/Exceptions.h"

#include <cstring>

namespace platform {

void TPersistent::Assign(const TPersistent* source) {
    if (source != nullptr)
        source->AssignTo(this);
    else
        AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* dest) const { dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* source) const {
    const std::string sourceName = source != nullptr ? source->ClassName() : "nil";
    throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
}

EFCreateError CreateFileError(const std::string& path, int error) {
    return EFCreateError("Cannot create file \"" + path + "\". " + std::strerror(error));
}

EFOpenError OpenFileError(const std::string& path, int error) {
    return EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(error));
}

EWriteError WriteFileError(const std::string& path, int error) {
    return EWriteError("Cannot write file \"" + path + "\". " + std::strerror(error));
}

}  // namespace platform
