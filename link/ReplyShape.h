#pragma once
// What a reply looks like once it is whole, and what in it belongs to another request. The module
// adds no length to its replies, so a reply is known whole either by its shape, which leaves no
// doubt, or by a quiet line after it. These rules only read bytes: the exchange applies them as
// bytes come.
#include <cstdint>

#include "config/ModuleProfile.h"

namespace proto {

// The request that a reply answers.
enum class Asked { Identify, Settings, Write };

// True when the bytes are exactly a whole reply of a known shape and could not still grow into a
// longer one. An identity reply is whole at 48 bytes. A settings or write reply is whole when it
// is the settings record alone (the tag first), or the profile's header then the record: for a
// settings request that is its echo, since its code is the tag. A write reply may also be the
// header and the write code (the request's echo) then the record. Any other shape (noise before
// the tag, a tag byte inside the echo that a longer shape could still follow, two records) is
// whole only once the line has been quiet after it.
bool WholeByShape(const ModuleProfile& profile, Asked asked, const uint8_t* reply, int count);

// True when the reply begins as the answer to another request does: the header followed by
// another request's code (an identity reply echoes the header and typeCode). Such a reply was
// late for its own request and is none of this one's. Cannot be told without a header, or when
// the codes are equal.
bool StartsAsOtherAnswer(const ModuleProfile& profile, Asked asked, const uint8_t* reply,
                         int count);

// How many leading bytes make up another request's late answer, once that can be told (0 while
// the reply does not start as one, or while its end is not yet known): for an identity request,
// what comes before the identity's echo (the header and typeCode); for a settings or write
// request, the 48 bytes of an identity reply.
int StaleBytes(const ModuleProfile& profile, Asked asked, const uint8_t* reply, int count);

}  // namespace proto
