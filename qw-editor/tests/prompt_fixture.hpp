#pragma once
// An editor state over a fresh "Writing" folder in the temporary home, with "author" "Ann Test",
// and key presses for its prompts.
#include <string>
#include <string_view>

#include "key_press.hpp"
#include "qw/app.hpp"
#include "writing_fixture.hpp"

namespace qw::test {

class PromptTest : public PieceTest {
  protected:
    void SetUp() override {
        PieceTest::SetUp();
        writing = home / "Writing";
        ::setenv("QW_WRITING_DIR", writing.c_str(), 1);
        std::filesystem::create_directories(writing);
        write_file(config / "settings", "author = Ann Test\n");
    }

    static void show_prompt(App& app, FieldKind kind, std::string text, bool selected = false) {
        Field field = selected ? Field::with_text(text) : Field{};
        if (!selected) {
            field.text = std::move(text);
            field.cursor = field.text.size();
        }
        app.screen = Screen::Field{std::move(field), kind, 0};
    }

    static const Screen::Field* prompt(const App& app) { return app.screen.get<Screen::Field>(); }

    static void key(App& app, const KeyEvent& event) { (void)app.prompt_key(event); }
    static void key(App& app, Key::Tag tag) { key(app, press("", tag)); }
    static void ctrl(App& app, char32_t c) { key(app, press("Ctrl", Key::typed(c))); }
    static void type_into(App& app, std::string_view text) {
        for (const char c : text) key(app, press("", Key::typed(static_cast<char32_t>(c))));
    }
    // Enter on a prompt of `kind` holding `text`.
    static void enter(App& app, FieldKind kind, std::string text) {
        show_prompt(app, kind, std::move(text));
        key(app, Key::Tag::Enter);
    }

    // An App on "{name}.qw" of the writing folder holding `text`.
    App piece(std::string_view name, std::string_view text) {
        write_file(writing / (std::string(name) + ".qw"), text);
        return open(writing / (std::string(name) + ".qw"));
    }
};

}  // namespace qw::test
