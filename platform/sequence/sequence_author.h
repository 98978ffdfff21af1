#pragma once
// What a sequence knows of the class whose member function it is: a class that derives from
// SequenceAuthor and gives `Cell()`, its life cell, ends its member routines when it is destroyed.
// The scene's Component is one; the sequences need nothing else of the scene.

namespace platform {

class SequenceAuthor {};

}  // namespace platform
