// The letter lists of the editor.
#include "qw/letters/letters.hpp"

#include "qw/app.hpp"
#include "qw/letters/records.hpp"

namespace qw {

SeenLetters& letters_seen_this_run() {
    // Never destroyed: threads that are never joined may still read it at exit.
    static SeenLetters* seen = new SeenLetters;
    return *seen;
}

std::vector<Letter> App::load_letters() {
    return {};
}

void App::open_letters(std::vector<Letter> letters) {
    if (letters.empty()) return;
    for (const Letter& letter : letters) note_seen_this_run(letter.id);
    letter_app = std::make_unique<App>(App::from_doc(std::move(letters.front().doc)));
    letters.erase(letters.begin());
    letters_waiting = std::move(letters);
}

void App::put_letters_away() {
    letter_app.reset();
    letters_waiting.clear();
    letters_read.clear();
}

}  // namespace qw
