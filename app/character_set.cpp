// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/character_set.h"

#include <langinfo.h>
#include <locale.h>

#include "app/character_conversion.h"

namespace vistrel {
namespace {

// The locale's own LC_CTYPE, apart from the process's locale; the C locale where the
// environment names none that the system has.
locale_t character_type_locale() {
    if (locale_t user = newlocale(LC_CTYPE_MASK, "", locale_t{})) return user;
    return newlocale(LC_CTYPE_MASK, "C", locale_t{});
}

}  // namespace

std::string in_terminal_character_set(std::string_view utf8) {
    const locale_t locale = character_type_locale();
    if (!locale) return std::string(utf8);
    const std::string character_set = nl_langinfo_l(CODESET, locale);
    if (character_set == "UTF-8") {
        freelocale(locale);
        return std::string(utf8);
    }
    // Approximated by the rules of the locale, the thread's own for the conversion only.
    const locale_t thread_locale = uselocale(locale);
    std::string text = in_character_set(utf8, character_set + "//TRANSLIT");
    uselocale(thread_locale);
    freelocale(locale);
    return text;
}

}  // namespace vistrel
