// The libraries under comparison, each behind one small interface: load the
// given bytes into a document it holds, count what it holds, save it into
// memory, free it. Every library registers itself from its own source file,
// which CMake compiles in only when that library was found.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct TCounts {
    std::int64_t elements = 0;
    std::int64_t attributes = 0;

    bool operator==(const TCounts&) const = default;
};

class TLibrary {
public:
    TLibrary() = default;
    TLibrary(const TLibrary&) = delete;
    TLibrary& operator=(const TLibrary&) = delete;
    virtual ~TLibrary() = default;

    /// Its name in the tables.
    virtual std::string Name() const = 0;
    /// Its version as the library reports it, or "" when it has no mark.
    virtual std::string Version() const = 0;
    /// True for our own library, in each of its forms; the others are peers.
    virtual bool IsOurs() const { return false; }
    /// What it loads, made from the text XML all are given: that text itself
    /// for all but the forms of our own library that are not text.
    virtual std::string InputFrom(const std::string& text) { return text; }
    /// Why the library cannot load this text although it is well-formed, or
    /// "" when no known limit applies. Only asked after a load failed: a
    /// failure without such a reason fails the whole run.
    virtual std::string KnownLimit(std::string_view) const { return {}; }
    /// False for a parser that keeps no document (then Save and Free have
    /// nothing to work on and are not measured).
    virtual bool KeepsDocument() const { return true; }

    /// Loads the input into a new document, held until Free. Raises
    /// std::exception on a document it rejects.
    virtual void Load(std::string_view input) = 0;
    /// Elements and attributes of the held document (for a parser that keeps
    /// none, of the last load). Attributes of the XML declaration and of
    /// processing instructions are not counted.
    virtual TCounts Count() = 0;
    /// Writes the held document into memory in the form it loads and frees
    /// the result again; the size written.
    virtual std::size_t Save() = 0;
    /// Frees the held document; nothing when there is none.
    virtual void Free() = 0;
    /// Gives back what the library keeps from freed documents for the next
    /// ones, so that the memory a load takes is counted in full.
    virtual void ReleaseCaches() {}
};

using TLibraryFactory = std::unique_ptr<TLibrary> (*)();

/// Called by each library's source file at start-up; `order` places it in
/// the tables (ours first).
bool RegisterLibrary(int order, TLibraryFactory factory);

/// One of each registered library, in table order.
std::vector<std::unique_ptr<TLibrary>> MakeLibraries();

/// Visits every node below `root` in document order, with a loop rather
/// than recursion so that the depth of a document costs nothing. A node is
/// false when null.
template <class Node, class FirstChild, class NextSibling, class Parent, class Visit>
void VisitDescendants(Node root, FirstChild firstChild, NextSibling nextSibling, Parent parent,
                      Visit visit) {
    Node node = firstChild(root);
    while (node) {
        visit(node);
        if (Node child = firstChild(node)) {
            node = child;
            continue;
        }
        while (node != root && !nextSibling(node))
            node = parent(node);
        node = node == root ? Node{} : nextSibling(node);
    }
}

} // namespace bench
