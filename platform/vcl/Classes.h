#pragma once
// Components with owners and names, and string lists.
#include "platform/vcl/System.h"

#include <vector>

enum TComponentStateFlag { csLoading, csDestroying, csDesigning };
using TComponentState = TSet<TComponentStateFlag>;
enum TOperation { opInsert, opRemove };

class TPersistent : public TObject {
public:
    // Copies the contents of another object of a compatible class; EConvertError otherwise.
    virtual void Assign(TPersistent *Source);
};

// A component is owned by another: the owner destroys what it owns, last created first.
// A component built while its owner is loading (a form building its controls) fires no
// events until the owner has finished loading.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent *AOwner);
    ~TComponent() override;

    String GetName() const { return FName; }
    virtual void SetName(const String &value);
    TComponent *GetOwner() const { return FOwner; }
    NativeInt GetTag() const { return FTag; }
    void SetTag(NativeInt value) { FTag = value; }
    int GetComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent *GetComponents(int index) const;
    int GetComponentIndex() const;
    TComponentState GetComponentState() const { return FComponentState; }

    VCL_PROPERTY(TComponent, String, Name);
    VCL_READONLY(TComponent, TComponent *, Owner);
    VCL_PROPERTY(TComponent, NativeInt, Tag);
    VCL_READONLY(TComponent, int, ComponentCount);
    VCL_INDEXED_READONLY(TComponent, int, TComponent *, Components);
    VCL_READONLY(TComponent, TComponentState, ComponentState);

    // The owned component with this name (case-blind), or null.
    TComponent *FindComponent(const String &name) const;
    void InsertComponent(TComponent *component);
    void RemoveComponent(TComponent *component);
    // Destroys the owned components, the last created first.
    void DestroyComponents();
    // Asks to be told (Notification opRemove) when `component` is destroyed.
    void FreeNotification(TComponent *component);
    void RemoveFreeNotification(TComponent *component);

    // True while this component or one of its owners is still being built.
    bool IsLoading() const;
    // Runs once the component's owner has finished building it.
    virtual void Loaded();
    // Runs before the destructor; forms fire OnDestroy here. Called by DestroyComponents and Free.
    virtual void BeforeDestruction();
    // BeforeDestruction, then delete.
    void Free();

protected:
    virtual void Notification(TComponent *AComponent, TOperation Operation);
    void SetLoading(bool loading);
    void LoadedTree();

private:
    String FName;
    TComponent *FOwner = nullptr;
    NativeInt FTag = 0;
    std::vector<TComponent *> FComponents;
    std::vector<TComponent *> FFreeNotifies;
    TComponentState FComponentState;
    bool FBeforeDestructionDone = false;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings;

// Abstract list of strings with attached objects; the class library's text forms
// (Text, CommaText, Values) work on every kind of list.
class TStrings : public TPersistent {
public:
    TStrings();
    ~TStrings() override = default;

    virtual int GetCount() const = 0;
    virtual String Get(int index) const = 0;
    virtual void Put(int index, const String &s);
    virtual TObject *GetObject(int index) const;
    virtual void PutObject(int index, TObject *object);
    virtual void Insert(int index, const String &s) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual int Add(const String &s);
    int AddObject(const String &s, TObject *object);
    void InsertObject(int index, const String &s, TObject *object);
    virtual int IndexOf(const String &s) const;
    int IndexOfName(const String &name) const;
    int IndexOfObject(TObject *object) const;
    void Append(const String &s) { Add(s); }
    void AddStrings(TStrings *strings);
    void Exchange(int a, int b);
    void Move(int from, int to);
    void Assign(TPersistent *Source) override;
    bool Equals(TStrings *other) const;

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    String GetText() const;
    virtual void SetText(const String &value);
    String GetCommaText() const;
    void SetCommaText(const String &value);
    String GetDelimitedText() const;
    void SetDelimitedText(const String &value);
    char GetDelimiter() const { return FDelimiter; }
    void SetDelimiter(char c) { FDelimiter = c; }
    char GetQuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(char c) { FQuoteChar = c; }
    char GetNameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(char c) { FNameValueSeparator = c; }
    bool GetStrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool v) { FStrictDelimiter = v; }
    String GetStrings(int index) const { return Get(index); }
    void SetStrings(int index, const String &s) { Put(index, s); }
    TObject *GetObjects(int index) const { return GetObject(index); }
    void SetObjects(int index, TObject *o) { PutObject(index, o); }
    String GetValues(String name) const;
    void SetValues(String name, const String &value);
    String GetNames(int index) const;
    String GetValueFromIndex(int index) const;
    void SetValueFromIndex(int index, const String &value);

    VCL_READONLY(TStrings, int, Count);
    VCL_PROPERTY(TStrings, String, Text);
    VCL_PROPERTY(TStrings, String, CommaText);
    VCL_PROPERTY(TStrings, String, DelimitedText);
    VCL_PROPERTY(TStrings, char, Delimiter);
    VCL_PROPERTY(TStrings, char, QuoteChar);
    VCL_PROPERTY(TStrings, char, NameValueSeparator);
    VCL_PROPERTY(TStrings, bool, StrictDelimiter);
    VCL_INDEXED(TStrings, int, String, Strings);
    VCL_INDEXED(TStrings, int, TObject *, Objects);
    VCL_INDEXED(TStrings, String, String, Values);
    VCL_INDEXED_READONLY(TStrings, int, String, Names);
    VCL_INDEXED(TStrings, int, String, ValueFromIndex);
    TIndexedProperty<TStrings, int, String, &TStrings::GetStrings, &TStrings::SetStrings>::Ref operator[](int index)
    {
        return Strings[index];
    }

    // Lines of a text file (LF or CR LF); EFOpenError / EFCreateError when the file cannot be used.
    virtual void LoadFromFile(const String &fileName);
    virtual void SaveToFile(const String &fileName) const;

protected:
    virtual void SetUpdateState(bool updating) {}
    void CheckIndex(int index, int count) const;

private:
    int FUpdateCount = 0;
    char FDelimiter = ',';
    char FQuoteChar = '"';
    char FNameValueSeparator = '=';
    bool FStrictDelimiter = false;
};

class TStringList : public TStrings {
public:
    TStringList();
    ~TStringList() override;

    int GetCount() const override { return static_cast<int>(FItems.size()); }
    String Get(int index) const override;
    void Put(int index, const String &s) override;
    TObject *GetObject(int index) const override;
    void PutObject(int index, TObject *object) override;
    void Insert(int index, const String &s) override;
    void Delete(int index) override;
    void Clear() override;
    int Add(const String &s) override;
    int IndexOf(const String &s) const override;
    // Binary search in a sorted list; index is where s is or would go.
    bool Find(const String &s, int &index) const;
    virtual void Sort();
    void CustomSort(std::function<int(TStringList *, int, int)> compare);

    bool GetSorted() const { return FSorted; }
    void SetSorted(bool value);
    TDuplicates GetDuplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates value) { FDuplicates = value; }
    bool GetCaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value);
    bool GetOwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool value) { FOwnsObjects = value; }
    VCL_PROPERTY(TStringList, bool, Sorted);
    VCL_PROPERTY(TStringList, TDuplicates, Duplicates);
    VCL_PROPERTY(TStringList, bool, CaseSensitive);
    VCL_PROPERTY(TStringList, bool, OwnsObjects);

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    void SetUpdateState(bool updating) override;
    virtual void Changed();
    virtual void Changing();
    int CompareStrings(const String &a, const String &b) const;

private:
    struct Item {
        String s;
        TObject *object = nullptr;
    };
    std::vector<Item> FItems;
    bool FSorted = false;
    TDuplicates FDuplicates = dupIgnore;
    bool FCaseSensitive = false;
    bool FOwnsObjects = false;
    void InsertItem(int index, const String &s, TObject *object);
};
