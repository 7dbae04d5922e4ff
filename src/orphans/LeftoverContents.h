#pragma once

#include <QString>
#include <optional>
#include <stop_token>

namespace lintbrook {

// What a leftover holds that changes how it may be offered: a secret store (the user's
// passwords, keys, a password manager's vault) is never offered, wherever it lies and whatever
// is installed; a store of personal data (messages, mail, what websites kept, a database) is
// offered only to be reviewed first, with a detail that says what it holds.
struct LeftoverHolding {
    bool secret = false;
    QString reason; // the reason a secret is kept, or the detail of personal data ("holds a mail store")
};

// The holding an entry's own name tells ("kwalletd", ".gnupg", "Signal"), compared ignoring letter
// case and a leading dot; nullopt when the name says nothing.
[[nodiscard]] std::optional<LeftoverHolding> holdingByName(const QString& name);

// The holding of the entry at `path` (named `name`): by its name, then by what lies inside it
// (a folder is walked a few levels deep, never through a link, and for a bounded time); a secret
// found anywhere inside wins over personal data. nullopt when nothing was found.
[[nodiscard]] std::optional<LeftoverHolding> inspectLeftover(const QString& path, const QString& name,
                                                             std::stop_token stop = {});

} // namespace lintbrook
