#pragma once
// How a letter comes onto the letters screen: the page flying in from beside the writing, a
// sealed letter arriving over the whole window or on top of the deck, the picture that stands
// for letters not yet seen, and the next letter's scene made ahead in an idle frame.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "qw/frame.hpp"
#include "qw/stack.hpp"

namespace qw {

struct App;
struct Painter;
struct LetterScene;

// The opening flight's frame while it runs. A plain letter starting to show begins the flight;
// once it has run its time, or when none can play, the letter lies in the deck. Any other
// transition left over goes.
std::optional<Frame> opening_transition_frame(Painter& painter, App& app, App& letter,
                                              std::uint32_t width, std::uint32_t height);

// The first letter of a batch arriving over the whole window with up to three of the others
// lying under it, the lines drawn only while it rests sealed; none once the arrival is over.
std::optional<Frame> full_window_arrival(Painter& painter, App& letter, std::size_t others,
                                         const std::optional<std::string>& lines,
                                         std::uint32_t width, std::uint32_t height);

// The letter's scene for a window of that size; none when its page cannot be folded.
std::shared_ptr<const LetterScene> letter_scene(Painter& painter, App& letter,
                                                const std::optional<std::string>& salutation,
                                                std::uint32_t width, std::uint32_t height);

// Starts the open letter's arrival on the deck at stack time `start`, with the scene prepared for
// it when there is one; a letter whose scene cannot be made lies in the deck at once.
void start_stack_arrival(Painter& painter, App& letter, std::uint64_t entry, std::uint64_t stamp,
                         float start, std::uint32_t width, std::uint32_t height);

// Where the arrival on the deck stands at stack time `now`, on its 2.75-s timeline.
struct StackArrival {
    bool present = false;
    bool waiting = false;  // sealed, held at rest until it is broken
    float t = 0;
};

// Moves the arrival on; at its end it goes and the letter lies in the deck.
StackArrival advance_stack_arrival(Painter& painter, App& letter, float now, std::uint32_t width,
                                   std::uint32_t height);

// Once the current sheet is kept, keeps the letter lying folded and sealed as the picture of
// letters not yet seen, placed by its centre's offset from the deck's anchor.
void keep_arrival_sheet(Painter& painter, App& letter, SheetKey current, std::uint32_t width,
                        std::uint32_t height);

// Makes the scene of the batch's letter at `entry` for the deck of `stamp` unless it is made;
// whether a scene was made now.
bool prepare_next_letter(Painter& painter, const App& app, std::uint64_t entry, std::uint64_t stamp,
                         std::uint32_t width, std::uint32_t height);

}  // namespace qw
