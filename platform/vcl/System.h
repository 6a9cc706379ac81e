/*
 * Supplies the object root, exception classes, event type, set type and property proxies that
 * component classes are built from, and declares the text and path helpers. A property object
 * holds just a pointer to its owner, while the getter and setter are template arguments, so a read
 * or write becomes a member call on that owner. The VCL_ macros declare such a proxy as a class
 * member and bind it to the enclosing object. Events are std::function values; calling an empty
 * one throws, so code that fires an event tests it first.
 */
#pragma once
// Basic types of the class library: strings, exceptions, events and properties.
//
// Properties read and write like fields (`lbl->Caption = "x"`, `if (chk->Checked)`)
// but go through the class's getter and setter, so a setter can push the value to
// the widget and fire the events the class library fires.
#include "platform/win32/Types.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

using String = std::string;
using AnsiString = std::string;
using NativeInt = intptr_t;

class TObject {
public:
    TObject() = default;
    // A memberwise copy would carry over the owner pointers inside its properties, and the copy's
    // properties would then act on the original object.
    TObject(const TObject &) = delete;
    TObject &operator=(const TObject &) = delete;
    // Virtual so that an object can be deleted through a TObject pointer.
    virtual ~TObject() = default;
};

// The class library's exception root; Message is what the error box shows.
class Exception : public std::exception {
public:
    explicit Exception(String message) : FMessage(std::move(message)) {}
    const String &Message() const noexcept { return FMessage; }
    // The pointer refers to FMessage and is valid only as long as the exception object lives.
    const char *what() const noexcept override { return FMessage.c_str(); }

private:
    String FMessage;
};

// The inherited constructor takes the message, so a new exception type needs no body. The second
// argument decides which handlers match: catching EStreamError also catches EFOpenError and
// EFCreateError.
#define QN_VCL_EXCEPTION(Name, Base)                                                                                   \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
    };
QN_VCL_EXCEPTION(EInvalidGraphic, Exception)
QN_VCL_EXCEPTION(EInvalidGraphicOperation, Exception)
QN_VCL_EXCEPTION(EInvalidOperation, Exception)
QN_VCL_EXCEPTION(EOutOfResources, Exception)
QN_VCL_EXCEPTION(EConvertError, Exception)
QN_VCL_EXCEPTION(EListError, Exception)
QN_VCL_EXCEPTION(EStringListError, Exception)
QN_VCL_EXCEPTION(EComponentError, Exception)
QN_VCL_EXCEPTION(EMenuError, Exception)
QN_VCL_EXCEPTION(EStreamError, Exception)
QN_VCL_EXCEPTION(EFOpenError, EStreamError)
QN_VCL_EXCEPTION(EFCreateError, EStreamError)
QN_VCL_EXCEPTION(EIniFileException, Exception)
#undef QN_VCL_EXCEPTION

using TNotifyEvent = std::function<void(TObject *Sender)>;

// Binds a member function as an event handler: `Btn->OnClick = Method(this, &TFormX::BtnClick);`
template <class C, class R, class... A>
std::function<R(A...)> Method(C *self, R (C::*fn)(A...))
{
    // Captures the bare pointer, so self must outlive the handler or the handler must be cleared
    // first. C is deduced from both arguments, so the pointer and the member function must name
    // the same class.
    return [self, fn](A... args) -> R { return (self->*fn)(std::forward<A>(args)...); };
}

// Small set type in the manner of the class library's sets: `Shift.Contains(ssLeft)`.
template <class E>
class TSet {
public:
    // Starts empty. An enumerator is stored as the bit at its numeric value, so a set works only
    // for enumerators from 0 to 63.
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items)
    {
        for (E e : items)
            FBits |= Bit(e);
    }
    constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
    // Adds in place and returns the set, so calls can be chained; adding a member twice changes
    // nothing.
    constexpr TSet &operator<<(E e)
    {
        FBits |= Bit(e);
        return *this;
    }
    // Removes in place; removing an absent member has no effect.
    constexpr TSet &operator>>(E e)
    {
        FBits &= ~Bit(e);
        return *this;
    }
    // Union, returned as a new set with both operands unchanged.
    constexpr TSet operator+(const TSet &o) const
    {
        TSet r;
        r.FBits = FBits | o.FBits;
        return r;
    }
    // Difference: with members 0, 1 and 2 (bits 7) minus member 1 (bits 2), the result is 7 & ~2 =
    // 5, members 0 and 2.
    constexpr TSet operator-(const TSet &o) const
    {
        TSet r;
        r.FBits = FBits & ~o.FBits;
        return r;
    }
    // Intersection: keeps the members found in both sets.
    constexpr TSet operator*(const TSet &o) const
    {
        TSet r;
        r.FBits = FBits & o.FBits;
        return r;
    }
    constexpr bool operator==(const TSet &o) const = default;
    constexpr bool Empty() const { return FBits == 0; }
    constexpr uint64_t Bits() const { return FBits; }

private:
    // The one is widened to 64 bits before the shift; a plain int would not reach the upper
    // members.
    static constexpr uint64_t Bit(E e) { return uint64_t(1) << static_cast<unsigned>(e); }
    uint64_t FBits = 0;
};

namespace vcl_detail {
// Setter parameter type: scalars, including enums and pointers, go by value, and other types such
// as String by const reference. A setter must have exactly this signature to fit as a template
// argument.
template <class T>
using Arg = std::conditional_t<std::is_scalar_v<T>, T, const T &>;
}

// A property of class O with value type T over a getter and a setter of O.
template <class O, class T, T (O::*Get)() const, void (O::*Set)(vcl_detail::Arg<T>)>
class TProperty {
public:
    using ValueType = T;
    explicit TProperty(O *owner) : FOwner(owner) {}
    // A copied proxy still refers to the same owner. This means `auto x = obj->Prop` yields
    // another proxy that reads the current value later, not a snapshot.
    TProperty(const TProperty &) = default;
    operator T() const { return (FOwner->*Get)(); }
    // Explicit read for places where no conversion is applied, such as `lbl->Caption().size()`.
    T operator()() const { return (FOwner->*Get)(); }
    TProperty &operator=(vcl_detail::Arg<T> value)
    {
        (FOwner->*Set)(value);
        return *this;
    }
    // Copies the value through the getter and setter. The implicit copy assignment would instead
    // repoint FOwner, and later writes would land on the other object.
    TProperty &operator=(const TProperty &other) { return *this = T(other); }
    // Lets a pointer property be chained as if it were the pointer itself; the getter's result is
    // not checked for null.
    T operator->() const requires std::is_pointer_v<T> { return (FOwner->*Get)(); }
    // One getter call followed by one setter call: with a current value of 5, `+= 3` calls the
    // setter with 8. Side effects of the setter therefore happen once.
    TProperty &operator+=(vcl_detail::Arg<T> v) { return *this = T((FOwner->*Get)() + v); }
    TProperty &operator-=(vcl_detail::Arg<T> v) requires std::is_arithmetic_v<T>
    {
        return *this = T((FOwner->*Get)() - v);
    }
    TProperty &operator++() requires std::is_integral_v<T> { return *this = T((FOwner->*Get)() + 1); }
    TProperty &operator--() requires std::is_integral_v<T> { return *this = T((FOwner->*Get)() - 1); }
    // Returns the value read before the write, as postfix operators do; the setter may store
    // something other than v + 1.
    T operator++(int) requires std::is_integral_v<T>
    {
        T v = (FOwner->*Get)();
        *this = T(v + 1);
        return v;
    }
    T operator--(int) requires std::is_integral_v<T>
    {
        T v = (FOwner->*Get)();
        *this = T(v - 1);
        return v;
    }
    // std::string's own operator+ is a template and does not deduce through a property's
    // conversion, so string joins need these overloads.
    friend T operator+(const TProperty &p, const T &v) requires std::is_same_v<T, String> { return T(p) + v; }
    friend T operator+(const T &v, const TProperty &p) requires std::is_same_v<T, String> { return v + T(p); }
    friend T operator+(const TProperty &p, const char *v) requires std::is_same_v<T, String> { return T(p) + v; }
    friend T operator+(const char *v, const TProperty &p) requires std::is_same_v<T, String> { return v + T(p); }
    friend bool operator==(const TProperty &p, const T &v) { return T(p) == v; }
    // Compares with a literal without building a second String.
    friend bool operator==(const TProperty &p, const char *v) requires std::is_same_v<T, String> { return T(p) == v; }

private:
    O *FOwner;
};

// A property that can only be read.
template <class O, class T, T (O::*Get)() const>
class TReadOnlyProperty {
public:
    using ValueType = T;
    explicit TReadOnlyProperty(O *owner) : FOwner(owner) {}
    TReadOnlyProperty(const TReadOnlyProperty &) = default;
    // Assignment fails to compile, so the proxy can neither write a value nor be moved to another
    // owner.
    TReadOnlyProperty &operator=(const TReadOnlyProperty &) = delete;
    operator T() const { return (FOwner->*Get)(); }
    T operator()() const { return (FOwner->*Get)(); }
    T operator->() const requires std::is_pointer_v<T> { return (FOwner->*Get)(); }
    friend bool operator==(const TReadOnlyProperty &p, const T &v) { return T(p) == v; }
    friend T operator+(const TReadOnlyProperty &p, const char *v) requires std::is_same_v<T, String>
    {
        return T(p) + v;
    }

private:
    O *FOwner;
};

// An indexed property: `Items->Strings[i] = "x"`, `Canvas->Pixels[x][y]` (through nesting).
template <class O, class K, class T, T (O::*Get)(K) const, void (O::*Set)(K, vcl_detail::Arg<T>)>
class TIndexedProperty {
public:
    // Stands for one element, pairing the owner with a copy of the key. The getter or setter runs
    // when the Ref is used, so a stored Ref sees later changes and must not outlive the owner.
    class Ref {
    public:
        using ValueType = T;
        Ref(O *o, K k) : FOwner(o), FKey(k) {}
        operator T() const { return (FOwner->*Get)(FKey); }
        T operator()() const { return (FOwner->*Get)(FKey); }
        Ref &operator=(vcl_detail::Arg<T> v)
        {
            (FOwner->*Set)(FKey, v);
            return *this;
        }
        // Makes `a[i] = b[j]` copy the element's value; a default assignment would only change
        // which element this Ref points at.
        Ref &operator=(const Ref &o) { return *this = T(o); }
        T operator->() const requires std::is_pointer_v<T> { return (FOwner->*Get)(FKey); }
        friend bool operator==(const Ref &r, const T &v) { return T(r) == v; }
        friend bool operator==(const Ref &r, const char *v) requires std::is_same_v<T, String> { return T(r) == v; }
        friend T operator+(const Ref &r, const T &v) requires std::is_same_v<T, String> { return T(r) + v; }
        friend T operator+(const Ref &r, const char *v) requires std::is_same_v<T, String> { return T(r) + v; }

    private:
        O *FOwner;
        K FKey;
    };
    explicit TIndexedProperty(O *owner) : FOwner(owner) {}
    TIndexedProperty(const TIndexedProperty &) = default;
    TIndexedProperty &operator=(const TIndexedProperty &) = delete;
    // Calls nothing on the owner and checks no range; a bad key first shows when the Ref is read
    // or written.
    Ref operator[](K k) const { return Ref(FOwner, k); }

private:
    O *FOwner;
};

// Two properties compare by their values. Each has its own (property,
// value) operator, which C++20 also tries with the operands swapped; this
// exact match is the better candidate than either.
namespace vcl_detail {
// Matches TProperty, TReadOnlyProperty and Ref through their ValueType. A plain String has no such
// member, so ordinary comparisons do not reach the operator below.
template <class P>
concept PropertyValue = requires
{
    typename P::ValueType;
}
&&std::is_convertible_v<const P &, typename P::ValueType>;
} // namespace vcl_detail

template <vcl_detail::PropertyValue A, vcl_detail::PropertyValue B>
bool operator==(const A &a, const B &b)
{
    return static_cast<typename A::ValueType>(a) == static_cast<typename B::ValueType>(b);
}

template <class O, class K, class T, T (O::*Get)(K) const>
class TIndexedReadOnlyProperty {
public:
    explicit TIndexedReadOnlyProperty(O *owner) : FOwner(owner) {}
    TIndexedReadOnlyProperty(const TIndexedReadOnlyProperty &) = default;
    TIndexedReadOnlyProperty &operator=(const TIndexedReadOnlyProperty &) = delete;
    // Returns the value directly, as without a setter there is no need for a Ref.
    T operator[](K k) const { return (FOwner->*Get)(k); }

private:
    O *FOwner;
};

// Declares `Name` over GetName/SetName of the enclosing class C.
#define VCL_PROPERTY(C, T, Name)                                                                                       \
    TProperty<C, T, &C::Get##Name, &C::Set##Name> Name                                                                 \
    {                                                                                                                  \
        this                                                                                                           \
    }
// As with VCL_PROPERTY, the accessors must be declared earlier in the class than the macro line,
// since their addresses are template arguments. The getter must be const and return exactly T.
#define VCL_READONLY(C, T, Name)                                                                                       \
    TReadOnlyProperty<C, T, &C::Get##Name> Name                                                                        \
    {                                                                                                                  \
        this                                                                                                           \
    }
// Here the getter takes the key, and the setter takes the key followed by the value. K and T must
// not contain a bare comma, which the preprocessor would read as another argument.
#define VCL_INDEXED(C, K, T, Name)                                                                                     \
    TIndexedProperty<C, K, T, &C::Get##Name, &C::Set##Name> Name                                                       \
    {                                                                                                                  \
        this                                                                                                           \
    }
#define VCL_INDEXED_READONLY(C, K, T, Name)                                                                            \
    TIndexedReadOnlyProperty<C, K, T, &C::Get##Name> Name                                                              \
    {                                                                                                                  \
        this                                                                                                           \
    }

// Conversions in the manner of the class library.
String IntToStr(int64_t value);
String IntToHex(uint64_t value, int digits);
int StrToInt(const String &text); // EConvertError on bad text
int StrToIntDef(const String &text, int fallback);
bool TryStrToInt(const String &text, int &value); // decimal, "$hex" and "0x hex"
String Trim(const String &text);
String UpperCase(const String &text);
String LowerCase(const String &text);
int CompareText(const String &a, const String &b); // case-blind, ASCII
bool SameText(const String &a, const String &b);
String ExtractFilePath(const String &path); // with trailing separator
String ExtractFileName(const String &path);
String ExtractFileExt(const String &path); // with the dot
// The new extension is appended as given and must bring its own dot: "a/b.txt" with ".bak" gives
// "a/b.bak", and an empty one strips the old extension.
String ChangeFileExt(const String &path, const String &ext);
bool FileExists(const String &path);
bool DirectoryExists(const String &path);
