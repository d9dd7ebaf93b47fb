#include "db/firebird/FbDatabase.h"
#include "db/firebird/Internal.h"
#include "db/firebird/Status.h"

namespace kl {

using namespace Firebird;
using namespace fb;

void TFbDatabase::TImpl::Attach(bool create) {
    if (FAttachment != nullptr) return;
    TXpb dpb(IXpbBuilder::DPB);
    dpb.String(isc_dpb_user_name, FParams.User);
    dpb.String(isc_dpb_password, FParams.Password);
    dpb.String(isc_dpb_lc_ctype, FParams.CharSet.empty() ? std::string("NONE") : FParams.CharSet);
    dpb.Int(isc_dpb_sql_dialect, FParams.Dialect);
    if (!FParams.Role.empty()) dpb.String(isc_dpb_sql_role_name, FParams.Role);
    if (FParams.Provider == TFbProvider::fpEmbedded) {
        dpb.String(isc_dpb_config, "Providers=Engine12");
    } else {
        dpb.String(isc_dpb_config, "Providers=Remote,Loopback");
        // An unreachable host must not hold a program for minutes.
        dpb.Int(isc_dpb_connect_timeout, 10);
    }
    if (!create && FParams.ForcedWrites >= 0) {
        dpb.Int(isc_dpb_force_write, FParams.ForcedWrites != 0 ? 1 : 0);
    }
    if (create) {
        dpb.Int(isc_dpb_page_size, 8192);
        dpb.String(isc_dpb_set_db_charset, "NONE");
        // A new file is filled by one script; synchronous writes would make
        // every schema commit wait for the disk.
        dpb.Int(isc_dpb_force_write, 0);
    }

    TStatus st;
    IProvider* provider = Master()->getDispatcher();
    const unsigned length = dpb.Length();
    const unsigned char* buffer = dpb.Buffer();
    IAttachment* attachment = create ? provider->createDatabase(st.Get(), FParams.Database.c_str(), length, buffer)
                                     : provider->attachDatabase(st.Get(), FParams.Database.c_str(), length, buffer);
    provider->release();
    if (st.Failed()) {
        if (attachment != nullptr) attachment->release();
        const std::string text = st.Text();
        // The embedded engine of another process (or a server) holds the
        // file; the engine's own words for it mean nothing to a user.
        if (text.find("incompatible with current") != std::string::npos) {
            throw EKestError("The project database is in use by another program (" + text +
                             "); close it or use a server");
        }
        st.Check();
    }
    FAttachment = attachment;
}

void TFbDatabase::TImpl::Detach() noexcept {
    if (FAttachment == nullptr) return;
    for (TFbQuery::TImpl* query : FQueries) query->FreeStatement();
    for (TFbTransaction::TImpl* transaction : FTransactions) transaction->Drop();
    TStatus st;
    FAttachment->detach(st.Get());
    if (st.Failed()) {
        // A detach that fails still leaves nothing we could use; drop the handle.
        FAttachment->release();
    }
    FAttachment = nullptr;
}

TFbDatabase::TFbDatabase(TFbConnectParams params) : FImpl(std::make_unique<TImpl>()) {
    FImpl->FParams = std::move(params);
}

TFbDatabase::~TFbDatabase() {
    FImpl->Detach();
    // Objects still alive must not reach back into this one.
    for (TFbQuery::TImpl* query : FImpl->FQueries) query->FDatabase = nullptr;
    for (TFbTransaction::TImpl* transaction : FImpl->FTransactions) transaction->FDatabase = nullptr;
}

void TFbDatabase::Connect() { FImpl->Attach(false); }

void TFbDatabase::Create() {
    if (FImpl->FAttachment != nullptr) throw EKestError("The database is already connected");
    FImpl->Attach(true);
}

void TFbDatabase::Disconnect() noexcept { FImpl->Detach(); }

void TFbDatabase::Drop() {
    FImpl->Require();
    for (TFbQuery::TImpl* query : FImpl->FQueries) query->FreeStatement();
    for (TFbTransaction::TImpl* transaction : FImpl->FTransactions) transaction->Drop();
    TStatus st;
    FImpl->FAttachment->dropDatabase(st.Get());
    st.Check();
    FImpl->FAttachment = nullptr;
}

bool TFbDatabase::Connected() const noexcept { return FImpl->FAttachment != nullptr; }

const TFbConnectParams& TFbDatabase::Params() const noexcept { return FImpl->FParams; }

void TFbDatabase::SetPassword(std::string password) { FImpl->FParams.Password = std::move(password); }

}  // namespace kl
