/*
 * Links components into an ownership tree and keeps lists of strings with attached objects.
 * TComponent holds the owner pointer and the owner's list in step, so deleting an owner deletes
 * its components in reverse order, while a second, two-way set of links tells watchers that a
 * component is going. TStrings builds its text forms, name and value access and file loading on a
 * few virtual calls such as Get, Insert and Delete, which TStringList backs with a vector of
 * string and object pairs. BeginUpdate and EndUpdate nest, and OnChange is held back until the
 * outermost pair closes. A sorted list is searched by halving, so its order must match the
 * comparison in force.
 */
#include "platform/vcl/Classes.h"

#include "platform/win32/Files.h"

#include <algorithm>
#include <fstream>
#include <sstream>

// Fallback for a source that no derived Assign could handle: TStrings::Assign, for one, ends here
// when the source is not a TStrings. A null source also ends in the exception, with "nil" as its
// type name.
void TPersistent::Assign(TPersistent *Source)
{
    throw EConvertError("Cannot assign a " + String(Source ? typeid(*Source).name() : "nil") + " to a " +
                        typeid(*this).name());
}

// ---- TComponent ----

TComponent::TComponent(TComponent *AOwner)
{
    if (AOwner)
        AOwner->InsertComponent(this);
}

// By the time this body runs the derived parts of the object are already gone, so a watcher's
// Notification may compare the pointer it gets but must not use it as its former class. Watchers
// are told first, then the owned components go, and last the owner forgets this one.
TComponent::~TComponent()
{
    FComponentState << csDestroying;
    for (TComponent *c : FFreeNotifies) {
        // The partner drops its link back before it is told, so it keeps no pointer to this
        // component for its own destructor to follow.
        auto &v = c->FFreeNotifies;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        c->Notification(this, opRemove);
    }
    FFreeNotifies.clear();
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::SetName(const String &value)
{
    FName = value;
}

TComponent *TComponent::GetComponents(int index) const
{
    if (index < 0 || index >= GetComponentCount())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return FComponents[index];
}

int TComponent::GetComponentIndex() const
{
    if (!FOwner)
        return -1;
    // The index is the place in the owner's list, which is creation order unless components were
    // moved between owners. It shifts down when an earlier sibling leaves.
    auto &v = FOwner->FComponents;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

TComponent *TComponent::FindComponent(const String &name) const
{
    // Unnamed components hold an empty FName, so an empty search would otherwise match the first
    // of them.
    if (name.empty())
        return nullptr;
    for (TComponent *c : FComponents)
        if (SameText(c->FName, name))
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent *component)
{
    // Leaving the old owner first keeps a component in one list at a time; in two lists it would
    // be deleted twice.
    if (component->FOwner)
        component->FOwner->RemoveComponent(component);
    component->FOwner = this;
    FComponents.push_back(component);
}

void TComponent::RemoveComponent(TComponent *component)
{
    auto it = std::find(FComponents.begin(), FComponents.end(), component);
    if (it != FComponents.end())
        FComponents.erase(it);
    // The owner is cleared only if it is this one, so a call for a component that belongs
    // elsewhere changes nothing.
    if (component->FOwner == this)
        component->FOwner = nullptr;
}

void TComponent::DestroyComponents()
{
    // The list is read afresh on each round, because destroying one component may remove or add
    // others. Taking the component off the list and clearing FOwner beforehand means its
    // destructor has no owner to call back.
    while (!FComponents.empty()) {
        TComponent *c = FComponents.back();
        FComponents.pop_back();
        c->FOwner = nullptr;
        c->Free();
    }
}

// The link is stored on both sides, so whichever of the two is destroyed first can find the other
// and unlink itself. Repeated calls add no second entry, and null or the component itself is
// ignored.
void TComponent::FreeNotification(TComponent *component)
{
    if (!component || component == this)
        return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end())
        FFreeNotifies.push_back(component);
    auto &v = component->FFreeNotifies;
    if (std::find(v.begin(), v.end(), this) == v.end())
        v.push_back(this);
}

// Undoes FreeNotification on both sides: afterwards neither component hears of the other's
// destruction.
void TComponent::RemoveFreeNotification(TComponent *component)
{
    if (!component)
        return;
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), component), FFreeNotifies.end());
    auto &v = component->FFreeNotifies;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

bool TComponent::IsLoading() const
{
    // The flag sits on the component being built, and those below it inherit the answer by walking
    // up the owners. A button on a loading form is therefore loading too, without a flag of its
    // own.
    for (const TComponent *c = this; c; c = c->FOwner)
        if (c->FComponentState.Contains(csLoading))
            return true;
    return false;
}

void TComponent::SetLoading(bool loading)
{
    if (loading)
        FComponentState << csLoading;
    else
        FComponentState >> csLoading;
}

void TComponent::Loaded()
{}

// Each component gets Loaded before the components it owns. This component's own Loaded is not
// called here, and components that a handler adds to this list are not visited by this pass.
void TComponent::LoadedTree()
{
    // Copy: a Loaded handler may create components.
    std::vector<TComponent *> list = FComponents;
    for (TComponent *c : list) {
        c->Loaded();
        c->LoadedTree();
    }
}

void TComponent::BeforeDestruction()
{
    FBeforeDestructionDone = true;
}

// The object must come from new. A plain delete skips BeforeDestruction, so an owner's cleanup
// goes through here.
void TComponent::Free()
{
    if (!FBeforeDestructionDone)
        BeforeDestruction();
    // Set again here because an override of BeforeDestruction need not call the base version.
    FBeforeDestructionDone = true;
    delete this;
}

void TComponent::Notification(TComponent *, TOperation)
{}

// ---- TStrings ----

TStrings::TStrings() = default;

void TStrings::CheckIndex(int index, int count) const
{
    if (index < 0 || index >= count)
        throw EStringListError("List index out of bounds (" + IntToStr(index) + ")");
}

// General replacement for lists without one of their own: the object is fetched first, since
// Delete drops it together with the string, and is then put back beside the new text.
void TStrings::Put(int index, const String &s)
{
    TObject *o = GetObject(index);
    Delete(index);
    InsertObject(index, s, o);
}

TObject *TStrings::GetObject(int) const
{
    return nullptr;
}
void TStrings::PutObject(int, TObject *)
{}

int TStrings::Add(const String &s)
{
    int i = GetCount();
    Insert(i, s);
    return i;
}

// Works with the index that Add reports, not with the end of the list, because a sorted list
// chooses the place itself. If a sorted list ignores a duplicate, Add returns the existing entry
// and that entry gets the object.
int TStrings::AddObject(const String &s, TObject *object)
{
    int i = Add(s);
    if (i >= 0)
        PutObject(i, object);
    return i;
}

void TStrings::InsertObject(int index, const String &s, TObject *object)
{
    Insert(index, s);
    PutObject(index, object);
}

int TStrings::IndexOf(const String &s) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (SameText(Get(i), s))
            return i;
    return -1;
}

int TStrings::IndexOfName(const String &name) const
{
    for (int i = 0; i < GetCount(); ++i) {
        String s = Get(i);
        size_t p = s.find(FNameValueSeparator);
        // Lines without the separator cannot match. The name is compared without regard to case
        // and without trimming, so "a =1" has the name "a " and is not found as "a".
        if (p != String::npos && SameText(s.substr(0, p), name))
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(TObject *object) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (GetObject(i) == object)
            return i;
    return -1;
}

void TStrings::AddStrings(TStrings *strings)
{
    BeginUpdate();
    for (int i = 0; i < strings->GetCount(); ++i)
        AddObject(strings->Get(i), strings->GetObject(i));
    EndUpdate();
}

void TStrings::Exchange(int a, int b)
{
    // Both indices are checked before anything is written, so a bad one leaves the list as it was.
    CheckIndex(a, GetCount());
    CheckIndex(b, GetCount());
    String sa = Get(a), sb = Get(b);
    TObject *oa = GetObject(a), *ob = GetObject(b);
    BeginUpdate();
    Put(a, sb);
    PutObject(a, ob);
    Put(b, sa);
    PutObject(b, oa);
    EndUpdate();
}

// The target index counts in the list after the removal, so it is also the final position: moving
// 0 to 2 in a, b, c, d gives b, c, a, d.
void TStrings::Move(int from, int to)
{
    if (from == to)
        return;
    String s = Get(from);
    TObject *o = GetObject(from);
    BeginUpdate();
    Delete(from);
    InsertObject(to, s, o);
    EndUpdate();
}

void TStrings::Assign(TPersistent *Source)
{
    if (auto *src = dynamic_cast<TStrings *>(Source)) {
        // Clearing would empty the source as well if a list were assigned to itself.
        if (src == this)
            return;
        BeginUpdate();
        Clear();
        FDelimiter = src->FDelimiter;
        FQuoteChar = src->FQuoteChar;
        FNameValueSeparator = src->FNameValueSeparator;
        FStrictDelimiter = src->FStrictDelimiter;
        AddStrings(src);
        EndUpdate();
        return;
    }
    TPersistent::Assign(Source);
}

bool TStrings::Equals(TStrings *other) const
{
    if (!other || other->GetCount() != GetCount())
        return false;
    for (int i = 0; i < GetCount(); ++i)
        if (Get(i) != other->Get(i))
            return false;
    return true;
}

void TStrings::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        SetUpdateState(true);
}

void TStrings::EndUpdate()
{
    // The first test makes a surplus EndUpdate harmless to the count, which cannot go below zero.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        SetUpdateState(false);
}

// Each line is closed by a line feed, the last one too. SetText takes that final break as an end
// and not as the start of another line, so the text reads back to the same count.
String TStrings::GetText() const
{
    String r;
    for (int i = 0; i < GetCount(); ++i)
        r += Get(i) + "\n";
    return r;
}

// Accepts LF, CR LF and a lone CR. "a\n\nb" gives a, an empty line and b, while "a\n" gives just
// a.
void TStrings::SetText(const String &value)
{
    BeginUpdate();
    Clear();
    size_t start = 0;
    while (start < value.size()) {
        size_t e = value.find_first_of("\r\n", start);
        if (e == String::npos) {
            Add(value.substr(start));
            break;
        }
        Add(value.substr(start, e - start));
        // CR LF is one break; without this step it would leave an empty line after each real one.
        if (value[e] == '\r' && e + 1 < value.size() && value[e + 1] == '\n')
            ++e;
        start = e + 1;
    }
    EndUpdate();
}

String TStrings::GetDelimitedText() const
{
    String r;
    for (int i = 0; i < GetCount(); ++i) {
        String s = Get(i);
        // A list holding one empty string is written as a quoted empty item, because a bare empty
        // result already stands for an empty list.
        bool quote = s.empty() && GetCount() == 1;
        // An item needs quotes if it holds the quote character or the delimiter, or, when not
        // strict, a space or control character, since SetDelimitedText would split there. Inside
        // the quotes a quote character is doubled.
        for (char c : s)
            if (c == FQuoteChar || c == FDelimiter || (!FStrictDelimiter && static_cast<unsigned char>(c) <= ' '))
                quote = true;
        if (i)
            r += FDelimiter;
        if (quote) {
            r += FQuoteChar;
            for (char c : s) {
                if (c == FQuoteChar)
                    r += FQuoteChar;
                r += c;
            }
            r += FQuoteChar;
        } else {
            r += s;
        }
    }
    return r;
}

// Reads back what GetDelimitedText writes. With comma and double quote, the text a,"b ""c""",
// gives three items: a, then b "c", then an empty one for the trailing comma. Unless
// FStrictDelimiter is set, blanks around items are skipped and also part them, so "a b" gives a
// and b.
void TStrings::SetDelimitedText(const String &value)
{
    BeginUpdate();
    Clear();
    size_t i = 0, n = value.size();
    auto isSpace = [&](char c) { return !FStrictDelimiter && static_cast<unsigned char>(c) <= ' '; };
    while (i < n && isSpace(value[i]))
        ++i;
    while (i < n) {
        String item;
        if (value[i] == FQuoteChar) {
            ++i;
            while (i < n) {
                if (value[i] == FQuoteChar) {
                    // A doubled quote stands for one quote in the item, while a single one closes
                    // it. If the text ends before the closing quote, the item keeps what was read
                    // so far.
                    if (i + 1 < n && value[i + 1] == FQuoteChar) {
                        item += FQuoteChar;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += value[i++];
            }
        } else {
            while (i < n && value[i] != FDelimiter && !isSpace(value[i]))
                item += value[i++];
        }
        Add(item);
        while (i < n && isSpace(value[i]))
            ++i;
        if (i < n && value[i] == FDelimiter) {
            ++i;
            while (i < n && isSpace(value[i]))
                ++i;
            // A delimiter at the very end announces one more item, which the outer loop would miss
            // because no characters are left.
            if (i >= n)
                Add("");
        }
    }
    EndUpdate();
}

String TStrings::GetCommaText() const
{
    // CommaText always uses comma and double quote.
    auto *self = const_cast<TStrings *>(this);
    // GetDelimitedText reads its settings from the fields, so they are swapped for the call and
    // put back. The list's own fields change for that moment although the method is const.
    char d = FDelimiter, q = FQuoteChar;
    bool st = FStrictDelimiter;
    self->FDelimiter = ',';
    self->FQuoteChar = '"';
    self->FStrictDelimiter = false;
    String r = GetDelimitedText();
    self->FDelimiter = d;
    self->FQuoteChar = q;
    self->FStrictDelimiter = st;
    return r;
}

void TStrings::SetCommaText(const String &value)
{
    char d = FDelimiter, q = FQuoteChar;
    bool st = FStrictDelimiter;
    FDelimiter = ',';
    FQuoteChar = '"';
    FStrictDelimiter = false;
    SetDelimitedText(value);
    FDelimiter = d;
    FQuoteChar = q;
    FStrictDelimiter = st;
}

String TStrings::GetValues(String name) const
{
    int i = IndexOfName(name);
    return i < 0 ? String() : GetValueFromIndex(i);
}

// An empty value removes the line, so a name with nothing after the separator cannot be stored
// this way. The whole line is rewritten, which also takes over the spelling of the name as passed
// in.
void TStrings::SetValues(String name, const String &value)
{
    int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    if (i < 0)
        Add(name + FNameValueSeparator + value);
    else
        Put(i, name + FNameValueSeparator + value);
}

String TStrings::GetNames(int index) const
{
    String s = Get(index);
    size_t p = s.find(FNameValueSeparator);
    return p == String::npos ? String() : s.substr(0, p);
}

String TStrings::GetValueFromIndex(int index) const
{
    if (index < 0)
        return String();
    String s = Get(index);
    size_t p = s.find(FNameValueSeparator);
    // The first separator divides the line: "a=b=c" has the name a and the value b=c. A line
    // without one has an empty value.
    return p == String::npos ? String() : s.substr(p + 1);
}

// Follows SetValues in deleting the line on an empty value. A negative index with a value appends
// a line with an empty name, such as "=x".
void TStrings::SetValueFromIndex(int index, const String &value)
{
    if (value.empty() && index >= 0) {
        Delete(index);
        return;
    }
    if (index < 0) {
        Add(String(1, FNameValueSeparator) + value);
        return;
    }
    Put(index, GetNames(index) + FNameValueSeparator + value);
}

// A text list is read whole into memory: bounded as INI files are.
constexpr size_t kMaxStringsFileSize = 64u << 20;

// Paths may arrive with backslashes, which are ordinary characters in POSIX file names, so they
// are turned into slashes before the file is opened.
static String NativePath(const String &path)
{
    String p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

void TStrings::LoadFromFile(const String &fileName)
{
    // Through the one reader: a pipe in the file's place is refused, never waited on.
    String text;
    // The limit, 64u << 20, is 67,108,864 bytes. A failed read throws before SetText, so the list
    // keeps its old lines.
    if (!QnReadFile(NativePath(fileName), text, {kMaxStringsFileSize, true}))
        throw EFOpenError("Cannot open file \"" + fileName + "\": " + QnLastFileError().reason);
    // A UTF-8 byte order mark would otherwise become part of the first line and spoil a comparison
    // with it.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    SetText(text);
}

void TStrings::SaveToFile(const String &fileName) const
{
    QnWriteOptions options;
    options.keepMode = true;
    if (!QnWriteFile(NativePath(fileName), GetText(), options))
        throw EFCreateError("Cannot create file \"" + fileName + "\": " + QnLastFileError().reason);
}

// ---- TStringList ----

TStringList::TStringList() = default;

TStringList::~TStringList()
{
    // Both events are unhooked before the objects are deleted, so an object's destructor that
    // touches this list does not reach a handler.
    OnChange = nullptr;
    OnChanging = nullptr;
    if (FOwnsObjects)
        for (auto &it : FItems)
            delete it.object;
}

int TStringList::CompareStrings(const String &a, const String &b) const
{
    return FCaseSensitive ? a.compare(b) : CompareText(a, b);
}

void TStringList::Changed()
{
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

void TStringList::Changing()
{
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(this);
}

void TStringList::SetUpdateState(bool updating)
{
    // When this is called with false, EndUpdate has already brought the count to zero, so Changed
    // passes its own test and OnChange fires once for the whole batch.
    if (updating)
        Changing();
    else
        Changed();
}

String TStringList::Get(int index) const
{
    CheckIndex(index, GetCount());
    return FItems[index].s;
}

void TStringList::Put(int index, const String &s)
{
    // A free choice of text or place could break the order that Find depends on, so a sorted list
    // takes new strings through Add.
    if (FSorted)
        throw EStringListError("Operation not allowed on sorted list");
    CheckIndex(index, GetCount());
    Changing();
    FItems[index].s = s;
    Changed();
}

TObject *TStringList::GetObject(int index) const
{
    CheckIndex(index, GetCount());
    return FItems[index].object;
}

void TStringList::PutObject(int index, TObject *object)
{
    CheckIndex(index, GetCount());
    Changing();
    FItems[index].object = object;
    Changed();
}

void TStringList::InsertItem(int index, const String &s, TObject *object)
{
    Changing();
    FItems.insert(FItems.begin() + index, Item{s, object});
    Changed();
}

void TStringList::Insert(int index, const String &s)
{
    if (FSorted)
        throw EStringListError("Operation not allowed on sorted list");
    if (index < 0 || index > GetCount())
        throw EStringListError("List index out of bounds (" + IntToStr(index) + ")");
    InsertItem(index, s, nullptr);
}

// FDuplicates matters just for a sorted list; an unsorted one appends without looking. In a sorted
// list dupIgnore returns the existing index, dupError throws, and dupAccept inserts at the place
// Find gave, ahead of its equals.
int TStringList::Add(const String &s)
{
    if (!FSorted) {
        int i = GetCount();
        InsertItem(i, s, nullptr);
        return i;
    }
    int index;
    if (Find(s, index)) {
        if (FDuplicates == dupIgnore)
            return index;
        if (FDuplicates == dupError)
            throw EStringListError("String list does not allow duplicates");
    }
    InsertItem(index, s, nullptr);
    return index;
}

void TStringList::Delete(int index)
{
    CheckIndex(index, GetCount());
    Changing();
    if (FOwnsObjects)
        delete FItems[index].object;
    FItems.erase(FItems.begin() + index);
    Changed();
}

void TStringList::Clear()
{
    // An empty list raises no change events.
    if (FItems.empty())
        return;
    Changing();
    if (FOwnsObjects)
        for (auto &it : FItems)
            delete it.object;
    FItems.clear();
    Changed();
}

int TStringList::IndexOf(const String &s) const
{
    if (!FSorted) {
        for (int i = 0; i < GetCount(); ++i)
            if (CompareStrings(FItems[i].s, s) == 0)
                return i;
        return -1;
    }
    int index;
    return Find(s, index) ? index : -1;
}

// Gives the first position whose string is not less than s. With dupAccept the search goes on to
// the left after a hit: for b in a, b, b, c it tries 1, then 0, and ends with index 1. The list
// must already be in CompareStrings order.
bool TStringList::Find(const String &s, int &index) const
{
    int lo = 0, hi = GetCount() - 1;
    bool found = false;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = CompareStrings(FItems[mid].s, s);
        if (c < 0)
            lo = mid + 1;
        else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // Without accepted duplicates one hit is enough: hi is now mid - 1, so setting lo
                // to mid ends the loop with the index on the match.
                if (FDuplicates != dupAccept)
                    lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

void TStringList::Sort()
{
    Changing();
    std::stable_sort(FItems.begin(), FItems.end(),
                     [this](const Item &a, const Item &b) { return CompareStrings(a.s, b.s) < 0; });
    Changed();
}

void TStringList::CustomSort(std::function<int(TStringList *, int, int)> compare)
{
    // Sort indices with the caller's comparison, then apply the order.
    std::vector<int> idx(FItems.size());
    for (size_t i = 0; i < idx.size(); ++i)
        idx[i] = static_cast<int>(i);
    // The comparison gets indices into the unsorted list, so FItems must stay untouched until the
    // sort is over. Equal entries keep their order.
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return compare(this, a, b) < 0; });
    std::vector<Item> sorted;
    for (int i : idx)
        sorted.push_back(FItems[i]);
    Changing();
    FItems = std::move(sorted);
    Changed();
}

void TStringList::SetSorted(bool value)
{
    if (FSorted == value)
        return;
    // The entries are put in order before the flag is set, because from then on Add and IndexOf
    // rely on halving.
    if (value)
        Sort();
    FSorted = value;
}

void TStringList::SetCaseSensitive(bool value)
{
    if (FCaseSensitive == value)
        return;
    // CompareStrings reads this field, so it changes before the sort. A sorted list left in its
    // former order would be searched wrongly.
    FCaseSensitive = value;
    if (FSorted)
        Sort();
}
