/*
 * Builds the refusal, moving both by-value paths into the exception's own members.
 */
#include "fileops/FileActionException.h"

#include <utility>

FileActionException::FileActionException(int errorCode, std::filesystem::path source, std::filesystem::path dest)
    : errorCode_(errorCode), source_(std::move(source)), dest_(std::move(dest)) {}
