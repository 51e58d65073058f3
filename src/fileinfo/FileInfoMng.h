#pragma once
// The default file-info script: its source lives in the application preferences under
// "FileInfoMng:DefaultScript" (the built-in one is stored there at the first start); at every
// start it is compiled and, when it compiles, an interpreter is made for its code text. A
// script that does not compile is reported as an error and stays stored as it is.
//
// Main thread only (start-up). The compiler and the interpreter made last are this module's
// only state; nothing replaces them after start-up.
#include <QString>

#include <memory>

class OrvelScriptFInfo;
class OrvelScriptFInfoCodeReader;

namespace FileInfoMng {

// The built-in script: kind, size with the byte count in parentheses, picture size, creation
// and modification date, one line each.
QString DefaultScript();

// The start-up step: stores the built-in script when none (or "") is stored, then installs the
// stored one.
void InitFileInfoMng();
// Compiles the script and, when it compiles, installs an interpreter of its code text. "" does
// nothing. A text headed "OSCR0001" goes to the interpreter as a code text, uncompiled.
void FInfoMng_SetDefaultInfoScr(const QString& script);

// The compiler of the last script compiled; null before one.
std::shared_ptr<OrvelScriptFInfoCodeReader> CodeMaker();
// The interpreter of the last script that compiled; null before one.
std::shared_ptr<OrvelScriptFInfo> InfoMaker();

}  // namespace FileInfoMng
