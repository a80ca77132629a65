/*
 * Turns attachment names into unique tag names for export. Each name is first reduced to a key,
 * and every lookup compares keys, so case and spacing never decide a match. chooseTags queues the
 * renames, then the automatic names in two passes, and only then settles duplicates and applies
 * the limit. Queue order is therefore priority: earlier entries keep their plain name and their
 * place.
 */
#include "export/tag_names.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "io/letter_case.h"

namespace tess {
namespace {

struct KnownTag {
    const char* key;
    const char* tag;
};
// Keys must be spelled the way attachmentKey returns them, lower case with single spaces, or they
// can never match.
constexpr KnownTag kKnown[] = {
    {"weapon ref", "tag_weapon"}, {"head ref", "tag_head"},         {"chest ref", "tag_torso"},
    {"origin ref", "tag_origin"}, {"overhead ref", "tag_overhead"},
};

bool isKnown(std::string_view key) {
    return std::any_of(std::begin(kKnown), std::end(kKnown), [&](const KnownTag& k) { return key == k.key; });
}

std::string cut(std::string name, std::vector<Warning>& warnings) {
    // The limit counts the terminating NUL, so 63 characters pass unchanged and 64 lose one.
    if (name.size() < kTagNameSize) return name;
    warnings.emplace_back(WarningCode::GameReady, "The tag name \"" + name + "\" was cut to 63 characters.");
    name.resize(kTagNameSize - 1);
    return name;
}

// "\"Head Ref\", \"Weapon Ref\"": the names --tag can give, as stored.
std::string attachmentNames(const MdxDocument& model) {
    std::string list;
    for (const Attachment& a : model.attachments) list += (list.empty() ? "\"" : ", \"") + a.node.name + "\"";
    return list;
}

}  // namespace

std::string attachmentKey(std::string_view name) {
    // Word by word: spaces of any run separate, and a dash standing alone between words is one too.
    std::string key, word;
    const auto flush = [&] {
        // Only a lone dash is dropped: "Head - Ref" gives "head ref", but "Head-Ref" stays
        // "head-ref" and misses the known names.
        if (!word.empty() && word != "-") key += (key.empty() ? "" : " ") + word;
        word.clear();
    };
    for (const char raw : name) {
        // std::isspace is undefined for negative values, which a plain char above 127 can be.
        const auto c = static_cast<unsigned char>(raw);
        if (std::isspace(c))
            flush();
        else
            word += lowerAscii(raw);
    }
    // The last word has no space after it to end it.
    flush();
    return key;
}

std::string tagNameFor(std::string_view attachmentName) {
    const std::string key = attachmentKey(attachmentName);
    for (const KnownTag& k : kKnown)
        if (key == k.key) return k.tag;
    std::string tag = "tag_" + key;
    std::replace(tag.begin(), tag.end(), ' ', '_');
    return tag;
}

// When several attachments share a key the first wins, so a rename cannot reach the later ones;
// they keep their automatic tags.
int32_t findAttachment(const MdxDocument& model, std::string_view name) {
    const std::string key = attachmentKey(name);
    for (size_t i = 0; i < model.attachments.size(); ++i)
        if (attachmentKey(model.attachments[i].node.name) == key) return static_cast<int32_t>(i);
    return -1;
}

TagSelection chooseTags(const MdxDocument& model, const std::vector<TagRename>& renames) {
    TagSelection out;
    std::vector<TagChoice> all;
    std::vector<uint8_t> renamed(model.attachments.size(), 0);
    for (const TagRename& r : renames) {
        const int32_t a = findAttachment(model, r.attachment);
        if (a < 0) {
            out.error = "--tag " + r.tag + "=" + r.attachment + ": the model has no attachment of that name; " +
                        (model.attachments.empty() ? std::string("it has none.") : "it has " + attachmentNames(model) + ".");
            return out;
        }
        all.push_back({cut(r.tag, out.warnings), a});
        // Marked so that the passes below don't add an automatic tag as well.
        renamed[static_cast<size_t>(a)] = 1;
    }
    // The game's own names before the rest, so that they are the last to be left out.
    for (const bool known : {true, false})
        for (size_t i = 0; i < model.attachments.size(); ++i) {
            const std::string& name = model.attachments[i].node.name;
            if (renamed[i] || isKnown(attachmentKey(name)) != known) continue;
            all.push_back({cut(tagNameFor(name), out.warnings), static_cast<int32_t>(i)});
        }
    // Every name once: a later holder of a name taken already is told apart by a number.
    std::set<std::string> taken;
    for (TagChoice& choice : all) {
        if (!taken.insert(choice.name).second) {
            // 56 characters leave room for an underscore and six digits within 63. A second
            // "tag_head" becomes "tag_head_2"; numbered names are also entered in the set, so a
            // later "tag_head_2" becomes "tag_head_2_2".
            const std::string base = choice.name.substr(0, kTagNameSize - 8);
            for (int n = 2; !taken.insert(choice.name = base + "_" + std::to_string(n)).second; ++n) {
            }
        }
    }
    for (size_t i = 0; i < all.size(); ++i) {
        if (i < kMaxTags) {
            out.tags.push_back(all[i]);
            continue;
        }
        const std::string& name = model.attachments[static_cast<size_t>(all[i].attachment)].node.name;
        out.warnings.emplace_back(WarningCode::GameReady, "The attachment \"" + name + "\" gets no tag " + all[i].name +
                                                             ": an MD3 file holds at most 16 tags per frame.");
    }
    return out;
}

}  // namespace tess
