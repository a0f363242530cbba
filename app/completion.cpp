// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/completion.h"

#include <vector>

#include "app/arguments.h"
#include "app/command_table.h"

namespace vistrel {
namespace {

// The endings of the formats as the script matches them, "z80|sna|tap"; empty where any
// file will do. Folders are offered always.
std::string extensions_of(std::span<const file_format> formats) {
    std::string text;
    for (const file_format& format : formats) {
        if (format.ending.empty()) return "";
        if (format.is_folder()) continue;
        text.append(text.empty() ? "" : "|").append(format.ending.substr(1));
    }
    return text;
}

// ' a b c ': the words between spaces, as the script looks a word up in them.
std::string word_list(const std::vector<std::string>& words) {
    std::string text = "'";
    for (const std::string& word : words) text += " " + word;
    return text + " '";
}

std::string case_arm(const std::string& pattern, const std::string& value) {
    return "        " + pattern + ") echo '" + value + "' ;;\n";
}

// The parts of the script that the tables give, in its order.
struct script_parts {
    std::vector<std::string> commands, options, file_values, folder_values, other_values;
    std::string operands, extensions, words;
};

script_parts parts_of_the_tables() {
    script_parts parts;
    for (const command_row& row : command_rows()) {
        parts.commands.emplace_back(row.word);
        std::string names;
        for (std::size_t k = 0; k < row.operand_list().size(); ++k) {
            const command_operand& operand = row.operand_list()[k];
            names.append(k == 0 ? "" : ",").append(operand.help_name());
            const std::string extensions = extensions_of(operand.formats);
            if (!extensions.empty()) {
                std::string arm = std::string("'").append(row.word).append(" ");
                arm.append(std::to_string(k)).append("'");
                parts.extensions += case_arm(arm, extensions);
            }
        }
        if (!names.empty()) parts.operands += case_arm(std::string(row.word), names);
    }
    for (const option_row& row : option_rows()) {
        const auto* run = std::get_if<run_option>(&row.target);
        if (row.hidden || (run && *run == run_option::end_of_options)) continue;
        std::vector<std::string> names;
        for_each_option_name(row, [&](const std::string& name, bool) { names.push_back(name); });
        parts.options.insert(parts.options.end(), names.begin(), names.end());
        if (row.placeholder.empty()) continue;
        const auto add = [&](std::vector<std::string>& to) {
            to.insert(to.end(), names.begin(), names.end());
        };
        if (row.value == value_kind::file) add(parts.file_values);
        if (row.value == value_kind::folder) add(parts.folder_values);
        add(parts.other_values);
        const std::string extensions = extensions_of(row.formats);
        for (const std::string& name : names) {
            if (!extensions.empty()) parts.extensions += case_arm(name, extensions);
            if (std::holds_alternative<face_kind_list>(row.target)) {
                std::string words;
                for (const std::string& word : face_list_words())
                    words.append(words.empty() ? "" : ",").append(word);
                parts.words += case_arm(name, words);
            }
        }
    }
    return parts;
}

// The script, around the lists that the tables give.
constexpr const char* script_opening =
    R"bash(# bash completion for vistrel, printed by "vistrel --completion bash".

_vistrel()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev= before=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    ((COMP_CWORD > 1)) && before=${COMP_WORDS[COMP_CWORD - 2]}

)bash";
constexpr const char* script_completing = R"bash(
    # The word that the current one is the value of. Bash splits "--preview=x" at the "="
    # unless COMP_WORDBREAKS lacks it; then the option and the value share one word.
    local option=$prev prefix=
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]]; then
        option=$before
    elif [[ $cur == --*=* ]]; then
        option=${cur%%=*} prefix=${cur%%=*}= cur=${cur#*=}
    fi

    COMPREPLY=()
    local words
    words=$(_vistrel_words "$option")
    if [[ -n $words && $other_values == *" $option "* ]]; then
        _vistrel_list "$words" "$cur" "$prefix"
        return
    fi
    if [[ $file_values == *" $option "* ]]; then
        _vistrel_files f "$cur" "$prefix" "$(_vistrel_extensions "$option")"
        return
    fi
    if [[ $folder_values == *" $option "* ]]; then
        _vistrel_files d "$cur" "$prefix" ""
        return
    fi
    [[ $other_values == *" $option "* || -n $prefix ]] && return

    # The operands of the command before the current word, if it stands among them: its
    # operand number k counts from 0 after the command's word; an operand of any number is
    # the last.
    local i k word operands=() many=
    for ((i = COMP_CWORD - 1; i > 0; i--)); do
        word=${COMP_WORDS[i]}
        if [[ $commands == *" $word "* ]]; then
            IFS=, read -r -a operands <<<"$(_vistrel_operands "$word")"
            k=$((COMP_CWORD - i - 1))
            if ((k < ${#operands[@]})) && [[ ${operands[k]} != *... ]]; then
                _vistrel_files f "$cur" "" "$(_vistrel_extensions "$word $k")"
                return
            fi
            [[ ${operands[*]} == *... ]] && many="$word $((${#operands[@]} - 1))"
            break
        fi
        [[ $word == -* ]] && break
    done

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    # Among the operands of a command that takes any number of files, offer files too.
    [[ -n $many ]] && _vistrel_files f "$cur" "" "$(_vistrel_extensions "$many")"
}

# The operands of a command, joined by commas, as its help names them.
_vistrel_operands()
{
    case $1 in
)bash";
constexpr const char* script_operands_to_extensions = R"bash(    esac
}

# The extensions of the files that operand k of a command ("snapshot 0") or an option takes,
# as "z80|sna|tap"; nothing where any file will do.
_vistrel_extensions()
{
    case $1 in
)bash";
constexpr const char* script_extensions_to_words = R"bash(    esac
}

# The words of a LIST option, joined by commas.
_vistrel_words()
{
    case $1 in
)bash";
constexpr const char* script_closing = R"bash(    esac
}

# _vistrel_list WORDS CUR PREFIX: the words of a comma-separated list, each once, after those
# that CUR already holds; "none" stands alone.
_vistrel_list()
{
    local head= last=$2 word
    if [[ $2 == *,* ]]; then
        head=${2%,*}, last=${2##*,}
    fi
    [[ ,$head == *,none,* ]] && return
    for word in ${1//,/ }; do
        [[ $word == none && -n $head ]] && continue
        [[ ,$head == *,"$word",* ]] && continue
        [[ $word == "$last"* ]] && COMPREPLY+=("$3$head$word")
    done
}

# _vistrel_files f|d CUR PREFIX EXTENSIONS: adds the files (f) or folders (d) that start with
# CUR; with EXTENSIONS ("z80|sna|tap"), only folders and the files that end in one of them,
# in any case.
_vistrel_files()
{
    local name pattern="\\.($4)$"
    compopt -o filenames 2>/dev/null
    while IFS= read -r name; do
        if [[ -n $4 && ! -d $name ]]; then
            [[ ${name,,} =~ $pattern ]] || continue
        fi
        COMPREPLY+=("$3$name")
    done < <(compgen -$1 -- "$2")
}

complete -F _vistrel vistrel
)bash";

}  // namespace

std::string completion_script(std::string_view shell) {
    if (shell != "bash") return "";
    const script_parts parts = parts_of_the_tables();
    std::string script = script_opening;
    script += "    local commands=" + word_list(parts.commands) + "\n";
    script += "    local options=" + word_list(parts.options) + "\n";
    script +=
        "    # Options whose value is a file, a folder, or something with nothing to offer.\n";
    script += "    local file_values=" + word_list(parts.file_values) + "\n";
    script += "    local folder_values=" + word_list(parts.folder_values) + "\n";
    script += "    local other_values=" + word_list(parts.other_values) + "\n";
    script += script_completing;
    script += parts.operands;
    script += script_operands_to_extensions;
    script += parts.extensions;
    script += script_extensions_to_words;
    script += parts.words;
    script += script_closing;
    return script;
}

}  // namespace vistrel
