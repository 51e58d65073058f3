#pragma once
// What the user is told of a broken or damaged picture file: the catalogue's reason, then the
// decoder's words as detail. Header only: the helpers' library links no catalogue, every test
// binary does.
#include "support/BrokenPictures.h"

#include "messages/MC.h"

#include <QString>

namespace BrokenPictures {

inline QString EndsEarly(const char* words) {
  return MC::FillMsg(MC::Msg_ReasonWithDetail(), MC::Msg_Picture_EndsEarly(), QString::fromLatin1(words));
}

inline QString Told(const Case& c) {
  return c.endsEarly ? EndsEarly(c.words)
                     : MC::FillMsg(MC::Msg_ReasonWithDetail(), MC::Msg_Picture_DataBroken(), QString::fromLatin1(c.words));
}

}  // namespace BrokenPictures
