/*
 * Answers the two IP helper queries from the system provider's adapters and ARP entries, packing
 * each result into the caller's single buffer. GetAdaptersAddresses runs one layout routine twice
 * through Layout, first with no buffer to measure and then to write, so both passes must take the
 * same pieces in the same order. GetIpNetTable collects its rows first and can compute its size
 * directly. In both, a buffer that is missing or too small gets the needed size back through
 * *size, and the caller is expected to call again.
 */
#include "IpHelper.h"

#include "SystemInternal.h"
#include "SystemProvider.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
size_t Align8(size_t n)
{
    return (n + 7) & ~size_t(7);
}

// Text forms of dotted IPv4 addresses, as the bytes lie in memory.
bool ParseIPv4(const std::string &text, DWORD &out)
{
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1)
        return false;
    std::memcpy(&out, &a, sizeof out);
    return true;
}

UCHAR PrefixLength(const std::string &mask)
{
    DWORD m = 0;
    if (!ParseIPv4(mask, m))
        return 0;
    uint32_t host = ntohl(m);
    UCHAR n = 0;
    while (n < 32 && (host & (0x80000000u >> n)))
        ++n;
    return n;
}

// Lays the list out in one block: records and their addresses first, texts
// after them.
class Layout {
public:
    Layout(BYTE *base, size_t cap) : m_base(base), m_cap(cap) {}
    size_t Used() const { return m_used; }
    bool Fits() const { return m_base && m_used <= m_cap; }

    // The offset counts as used even when nothing can be written, which is how the measuring pass
    // gets its total. It is the address that is aligned, not the offset: with a base 5 past a
    // multiple of 8, the first record starts at offset 3. Records come back zeroed, so fields left
    // unset read as 0 or null.
    template <typename T>
    T *Take()
    {
        // Aligned in memory, whatever the alignment of the caller's buffer.
        size_t at = m_base ? Align8(reinterpret_cast<uintptr_t>(m_base) + m_used) - reinterpret_cast<uintptr_t>(m_base)
                           : Align8(m_used);
        m_used = at + sizeof(T);
        if (!m_base || m_used > m_cap)
            return nullptr;
        T *p = reinterpret_cast<T *>(m_base + at);
        std::memset(p, 0, sizeof(T));
        return p;
    }
    char *Text(const std::string &s)
    {
        size_t at = m_used;
        m_used = at + s.size() + 1;
        if (!m_base || m_used > m_cap)
            return nullptr;
        char *p = reinterpret_cast<char *>(m_base + at);
        std::memcpy(p, s.c_str(), s.size() + 1);
        return p;
    }

private:
    BYTE *m_base;
    size_t m_cap;
    size_t m_used = 0;
};

} // namespace

ULONG GetAdaptersAddresses(ULONG family, ULONG flags, PVOID, PIP_ADAPTER_ADDRESSES addresses, ULONG *size)
{
    if (!size || (family != AF_UNSPEC && family != AF_INET && family != AF_INET6))
        return ERROR_INVALID_PARAMETER;
    // Fetched once, before the passes, so that measuring and writing see the same list.
    std::vector<QnNetAdapter> adapters = qnw32::ProviderAdapters();
    if (adapters.empty())
        return ERROR_NO_DATA;
    bool withAddresses = family != AF_INET6 && !(flags & GAA_FLAG_SKIP_UNICAST);

    // Two passes over the same layout: the first only measures.
    for (int pass = 0; pass < 2; ++pass) {
        Layout lay(pass ? reinterpret_cast<BYTE *>(addresses) : nullptr, pass ? *size : 0);
        // All adapter records are taken before anything else, so a record's Next can point to one
        // that is filled in later.
        std::vector<IP_ADAPTER_ADDRESSES *> recs;
        for (size_t i = 0; i < adapters.size(); ++i)
            recs.push_back(lay.Take<IP_ADAPTER_ADDRESSES>());
        for (size_t i = 0; i < adapters.size(); ++i) {
            const QnNetAdapter &a = adapters[i];
            IP_ADAPTER_ADDRESSES *r = recs[i];
            IP_ADAPTER_UNICAST_ADDRESS *prev = nullptr;
            if (withAddresses) {
                for (const QnIPv4Entry &ip : a.ipv4) {
                    DWORD v = 0;
                    // Unparsable addresses are left out of both passes alike, which keeps the
                    // measured size right.
                    if (!ParseIPv4(ip.address, v))
                        continue;
                    auto *u = lay.Take<IP_ADAPTER_UNICAST_ADDRESS>();
                    if (u) {
                        u->Ipv4Address = v;
                        u->OnLinkPrefixLength = PrefixLength(ip.mask);
                        in_addr ia{};
                        std::memcpy(&ia, &v, sizeof v);
                        inet_ntop(AF_INET, &ia, u->AddressText, sizeof u->AddressText);
                        if (prev)
                            prev->Next = u;
                        else if (r)
                            r->FirstUnicastAddress = u;
                    }
                    prev = u;
                }
            }
            // The texts must be taken before the null check below; otherwise the measuring pass
            // would skip them and ask for too little.
            char *name = lay.Text(a.guid);
            char *desc = lay.Text(a.description);
            char *friendly = lay.Text(a.connectionName);
            if (!r)
                continue;
            r->Length = sizeof *r;
            r->IfIndex = a.ifIndex;
            r->Next = i + 1 < recs.size() ? recs[i + 1] : nullptr;
            r->AdapterName = name;
            r->Description = desc;
            r->FriendlyName = friendly;
            // The field has 8 bytes; the last two keep the zeros from Take().
            std::memcpy(r->PhysicalAddress, a.mac, 6);
            r->PhysicalAddressLength = 6;
            r->IfType = a.kind == QnAdapterKind::Wireless || a.kind == QnAdapterKind::VirtualWiFi
                            ? IF_TYPE_IEEE80211
                            : IF_TYPE_ETHERNET_CSMACD;
            r->OperStatus = a.up ? IfOperStatusUp : IfOperStatusDown;
        }
        if (pass == 0) {
            // Room for aligning the first record in a buffer that is not.
            size_t need = lay.Used() + 7;
            // The 7 spare bytes are demanded even of an aligned buffer, where they go unused. When
            // the call succeeds, *size keeps the caller's value.
            if (!addresses || *size < need) {
                *size = static_cast<ULONG>(need);
                return ERROR_BUFFER_OVERFLOW;
            }
        } else if (!lay.Fits()) {
            return ERROR_BUFFER_OVERFLOW; // cannot happen: measured above
        }
    }
    return ERROR_SUCCESS;
}

ULONG GetIpNetTable(PMIB_IPNETTABLE table, ULONG *size, BOOL sorted)
{
    if (!size)
        return ERROR_INVALID_PARAMETER;
    std::vector<MIB_IPNETROW> rows;
    ISystemProvider *p = QnGetSystemProvider();
    if (p) {
        for (const QnArpEntry &e : p->ArpTable()) {
            // Zeroed first, since whole rows are copied to the caller, including the two address
            // bytes that the 6-byte copy leaves alone.
            MIB_IPNETROW row{};
            if (!ParseIPv4(e.address, row.dwAddr))
                continue;
            row.dwIndex = e.ifIndex;
            row.dwPhysAddrLen = 6;
            std::memcpy(row.bPhysAddr, e.mac, 6);
            row.dwType = e.dynamic ? MIB_IPNET_TYPE_DYNAMIC : MIB_IPNET_TYPE_STATIC;
            rows.push_back(row);
        }
    }
    // A missing provider, an empty table and a table with no parsable address all end here.
    if (rows.empty())
        return ERROR_NO_DATA;
    if (sorted)
        std::stable_sort(rows.begin(), rows.end(), [](const MIB_IPNETROW &a, const MIB_IPNETROW &b) {
            return ntohl(a.dwAddr) < ntohl(b.dwAddr);
        });
    // The struct already declares one row, so the size is counted from the start of the array: 3
    // rows need 4 + 3 * 24 = 76 bytes.
    size_t need = offsetof(MIB_IPNETTABLE, table) + rows.size() * sizeof(MIB_IPNETROW);
    if (!table || *size < need) {
        *size = static_cast<ULONG>(need);
        return ERROR_INSUFFICIENT_BUFFER;
    }
    table->dwNumEntries = static_cast<DWORD>(rows.size());
    std::memcpy(table->table, rows.data(), rows.size() * sizeof(MIB_IPNETROW));
    return ERROR_SUCCESS;
}
