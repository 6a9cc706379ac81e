/*
 * Plays the portal's part on a private bus so that a client's screen and input requests can be
 * tested without a desktop. The constructor starts a thread that runs Serve and waits until the
 * name is owned or something failed; after that GLib calls Call and Property on that thread. Each
 * request is answered twice, first with a request path and then with a Response signal on it.
 * State is shared between the two threads under its mutex, and the destructor ends the loop and
 * joins before it frees what the loop uses.
 */
#include "tests/display/FakePortal.h"

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace displaytest {

namespace {

constexpr char kName[] = "org.freedesktop.portal.Desktop";
constexpr char kPath[] = "/org/freedesktop/portal/desktop";

// GDBus checks incoming calls against these signatures before it hands them on, which is why Call
// can unpack its parameters without testing their types. A change here needs the matching format
// string there.
constexpr char kXml[] = R"(<node>
  <interface name="org.freedesktop.portal.ScreenCast">
    <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="SelectSources"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/></method>
    <method name="Start"><arg type="o" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/></method>
    <property name="AvailableSourceTypes" type="u" access="read"/>
    <property name="AvailableCursorModes" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.RemoteDesktop">
    <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="SelectDevices"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/></method>
    <method name="Start"><arg type="o" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/></method>
    <property name="AvailableDeviceTypes" type="u" access="read"/>
  </interface>
</node>)";

// The caller's unique name as the portal's object paths carry it.
std::string PathName(const char *sender)
{
    // ":1.42" becomes "1_42": the colon is dropped and dots turn to underscores, as neither may
    // stand in an object path. A null sender gives an empty name.
    std::string name = sender && *sender == ':' ? sender + 1 : (sender ? sender : "");
    for (char &c : name)
        if (c == '.')
            c = '_';
    return name;
}

// The lookup borrows the string from options, and the return copies it, so the result outlives the
// dictionary. Without the key, or with a value of another type, the token is "t".
std::string Token(GVariant *options, const char *key)
{
    const gchar *token = nullptr;
    if (options && g_variant_lookup(options, key, "&s", &token) && token)
        return token;
    return "t";
}

} // namespace

// The mutex guards ready, done, failure and starts. context and loop are set before the thread
// begins and freed after it is joined, so they are read without it.
struct FakePortal::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool ready = false;
    bool done = false;
    std::string failure;
    std::vector<std::string> starts;
    GMainContext *context = nullptr;
    GMainLoop *loop = nullptr;
    std::thread thread;
};

namespace {

// Handles the methods of both interfaces; they differ in how the parameters are unpacked and in
// what the response carries.
void Call(GDBusConnection *bus, const gchar *sender, const gchar *, const gchar *iface, const gchar *method,
          GVariant *params, GDBusMethodInvocation *invocation, gpointer data)
{
    auto *st = static_cast<FakePortal::State *>(data);
    const std::string who = PathName(sender);
    // "org.freedesktop.portal.ScreenCast" is cut after its last dot to "ScreenCast", the form
    // Starts() reports.
    const std::string shortIface = std::string(iface).substr(std::string(iface).rfind('.') + 1);
    GVariant *options = nullptr;
    const std::string m = method;
    std::string parent;
    if (m == "CreateSession")
        g_variant_get(params, "(@a{sv})", &options);
    else if (m == "Start") {
        const gchar *session = nullptr, *window = nullptr;
        // The & strings stay owned by params, while @ hands over a reference to options that has
        // to be released below.
        g_variant_get(params, "(&o&s@a{sv})", &session, &window, &options);
        parent = window ? window : "";
    } else {
        // SelectSources and SelectDevices share this shape: a session path, then options.
        const gchar *session = nullptr;
        g_variant_get(params, "(&o@a{sv})", &session, &options);
    }
    // With sender ":1.42" and token "abc" the path ends in "/request/1_42/abc". A client can work
    // this out beforehand and subscribe before it calls, so it does not miss the signal.
    const std::string request = std::string(kPath) + "/request/" + who + "/" + Token(options, "handle_token");
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    guint32 code = 0;
    if (m == "CreateSession") {
        const std::string session =
            std::string(kPath) + "/session/" + who + "/" + Token(options, "session_handle_token");
        g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_string(session.c_str()));
    } else if (m == "Start") {
        // This lock ends with the branch; the mutex is not recursive and is taken again at the end
        // of the function. The start is stored before the reply goes out, so a client that has its
        // answer finds it in Starts().
        std::lock_guard<std::mutex> lock(st->mutex);
        st->starts.push_back(shortIface + " " + parent);
        code = 1; // the user cancelled
    }
    if (options)
        g_variant_unref(options);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
    // Sent after the reply on the same connection, so the caller gets the path first. Building the
    // value uses up the results builder, which is empty except after CreateSession.
    g_dbus_connection_emit_signal(bus, nullptr, request.c_str(), "org.freedesktop.portal.Request", "Response",
                                  g_variant_new("(ua{sv})", code, &results), nullptr);
    std::lock_guard<std::mutex> lock(st->mutex);
    st->changed.notify_all();
}

GVariant *Property(GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *name, GError **,
                   gpointer)
{
    const std::string n = name;
    if (n == "AvailableSourceTypes")
        return g_variant_new_uint32(1);
    if (n == "AvailableCursorModes")
        return g_variant_new_uint32(1 | 2);
    // Reached for AvailableDeviceTypes, the one property left in the XML.
    return g_variant_new_uint32(1 | 2); // keyboard and pointer
}

void Serve(const std::shared_ptr<FakePortal::State> &st, const std::string &address)
{
    // GDBus runs an object's handlers in the context that was the thread's default at
    // registration, so this must come before the objects are registered.
    g_main_context_push_thread_default(st->context);
    GError *error = nullptr;
    GDBusConnection *bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    GDBusNodeInfo *node = bus ? g_dbus_node_info_new_for_xml(kXml, &error) : nullptr;
    std::vector<guint> objects;
    if (node) {
        static const GDBusInterfaceVTable vtable{Call, Property, nullptr, {}};
        // Stops at the first failure, since GLib must not be given an error that is already set;
        // the later steps test it for the same reason.
        for (GDBusInterfaceInfo **i = node->interfaces; i && *i && !error; ++i)
            objects.push_back(g_dbus_connection_register_object(bus, kPath, *i, &vtable, st.get(), nullptr, &error));
    }
    GVariant *owned = nullptr;
    // The name is requested after the objects exist, so whoever sees the name appear can call them
    // straight away.
    if (!error && bus)
        owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", kName, 4u),
                                            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    guint32 answer = 0;
    if (owned) {
        g_variant_get(owned, "(u)", &answer);
        g_variant_unref(owned);
    }
    {
        std::lock_guard<std::mutex> lock(st->mutex);
        if (error)
            st->failure = error->message;
        else if (answer != 1)
            st->failure = "the portal's name is taken on the bus";
        // Exactly one of ready and done becomes true here, and either one releases the
        // constructor.
        st->ready = st->failure.empty();
        st->done = !st->ready;
        st->changed.notify_all();
    }
    if (error)
        g_error_free(error);
    // Read without the lock because this thread alone writes ready. After a failure the loop is
    // skipped and the clean-up below still runs.
    if (st->ready)
        g_main_loop_run(st->loop);
    for (guint id : objects)
        if (id)
            g_dbus_connection_unregister_object(bus, id);
    if (node)
        g_dbus_node_info_unref(node);
    if (bus) {
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
    }
    // Runs what is still queued in the context, so that callbacks left by the closing connection
    // are handled before the thread lets go of it.
    while (g_main_context_iteration(st->context, FALSE)) {
    }
    g_main_context_pop_thread_default(st->context);
    std::lock_guard<std::mutex> lock(st->mutex);
    st->done = true;
    st->changed.notify_all();
}

} // namespace

FakePortal::FakePortal(const std::string &address) : m_state(std::make_shared<State>())
{
    m_state->context = g_main_context_new();
    m_state->loop = g_main_loop_new(m_state->context, FALSE);
    // The thread holds its own reference to the state and its own copy of the address, so it does
    // not depend on the constructor's argument.
    m_state->thread = std::thread([st = m_state, address] { Serve(st, address); });
    std::unique_lock<std::mutex> lock(m_state->mutex);
    // The predicate is checked before sleeping, so a result that came before the wait is not
    // missed. A failed start does not throw; callers ask Ready() and Failure().
    if (!m_state->changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_state->done || m_state->ready; }))
        m_state->failure = "the portal never came onto the bus";
}

FakePortal::~FakePortal()
{
    // Quit from inside the loop: a quit before it runs would be lost.
    GSource *quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop *>(loop));
            return G_SOURCE_REMOVE;
        },
        m_state->loop, nullptr);
    g_source_attach(quit, m_state->context);
    g_source_unref(quit);
    // The loop and context may be released only once the thread has left them.
    m_state->thread.join();
    g_main_loop_unref(m_state->loop);
    g_main_context_unref(m_state->context);
}

bool FakePortal::Ready() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->ready;
}

std::string FakePortal::Failure() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->failure;
}

std::vector<std::string> FakePortal::Starts() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->starts;
}

} // namespace displaytest
