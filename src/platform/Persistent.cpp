/*
 * Falls back from Assign to the source's AssignTo, and from there to an EConvertError raised on
 * the destination with both class names; a null source skips AssignTo and reads as "nil".
 */
#include "platform/Persistent.h"

#include "platform/Exceptions.h"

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

}  // namespace platform
