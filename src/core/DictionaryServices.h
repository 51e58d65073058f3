#pragma once
// The program's one archive format. A value, a dictionary (nested to any depth) or an
// archivable object becomes one record: a 32-bit length (the whole record, header included),
// a 16-bit type code and the payload, all little-endian. Codes: 2 integer (64-bit), 5 double,
// 8 text (its bytes), 11 Boolean (one byte), 16 colour (32 bits), 900 dictionary (key record,
// value record, ...), a class identifier for objects of identified classes (their own archive)
// and 32767 for other archivable objects (full type name, ":", their archive). Archives are
// bytes carried byte for byte, never transcoded.
//
// Reading damaged data (a record reaching past its end, a length below 6, dictionaries nested
// deeper than 256) throws OutOfBoundsException and gives no partial result.
#include "core/Dictionary.h"
#include "core/Object.h"
#include "core/Variant.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace DictionaryServices {

// The record of one value; empty when it cannot be archived: an object that is not Archivable
// (a dictionary included) silently, any other kind (nil included) after logging
// "Unsupported data type:<kind>" under "DictionaryService:ArchiveAParam".
QByteArray ArchiveAParm(const Variant& value);

// The dictionary record of d, entries in d's order; empty for a null d. Entries are left out
// when their key is not an integer, double or text (logged as "Unsupported data type:<kind>"),
// when their value cannot be archived (logged as above) or is a non-archivable object (silently).
QByteArray Dictionary_Description(const std::shared_ptr<Dictionary>& d);
QByteArray Description(const std::shared_ptr<Dictionary>& d);

// A variant holding a new dictionary read from the content of a dictionary record (the record
// without its 6-byte header). A later entry with an equal key replaces an earlier one; an
// object whose class cannot be made is stored as a key without value (nil).
Variant InitAParmWithArchive(const QByteArray& content);

// The dictionary of a whole dictionary record: an empty dictionary for empty input, null when
// the first record is not a dictionary; bytes after the first record are ignored.
std::shared_ptr<Dictionary> Dictionary_InitDictWithArchive(const QByteArray& archive);
std::shared_ptr<Dictionary> CreateWithDescription(const QByteArray& archive);

// d's value under key, else defaultValue; NilObjectException for a null d.
Variant GetValue(const std::shared_ptr<Dictionary>& d, const Variant& key, const Variant& defaultValue);

// The class identifier of object (see ClassRegistry): 32767 when no registered identified class
// matches, 0 for null.
int64_t GetClassIDByObject(const Object* object);
// A new, not yet initialised object of the identified class registered under id. Null for the
// reserved identifiers 1005, 1100, 1110, 2001, 2007 and for 32767; null after logging
// "fail to create object: can't find Class for ID=<id>" under "DictServices" for any other
// identifier without a registered class.
std::shared_ptr<Object> GetObjectByClassID(int64_t id);

// Signed dictionaries: a marker entry "class:<owner's full type name>" or "sig:<tag>" = true.
std::shared_ptr<Dictionary> CreateSignedDict(const Object& owner);
std::shared_ptr<Dictionary> CreateSignedDict(const QString& tag);
// Whether d has the owner's or the tag's marker key; NilObjectException for a null d.
bool CheckSignedDict(const std::shared_ptr<Dictionary>& d, const Object& owner);
bool CheckSignedDict(const std::shared_ptr<Dictionary>& d, const QString& tag);
// The dictionary of archive (as Dictionary_InitDictWithArchive; null when there is none);
// TypeMismatchException without a message when it lacks the owner's marker.
std::shared_ptr<Dictionary> InitSignedDictWithArchive(const Object& owner, const QByteArray& archive);

}  // namespace DictionaryServices
