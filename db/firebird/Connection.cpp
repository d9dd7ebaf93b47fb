#include "db/firebird/FbDatabase.h"

#include "db/firebird/Internal.h"
#include "db/firebird/Status.h"

namespace kl {

using namespace Firebird;
using namespace fb;

void TFbDatabase::TImpl::Attach(bool create) {
    if (Attachment != nullptr) return;
    TXpb dpb(IXpbBuilder::DPB);
    dpb.String(isc_dpb_user_name, Params.User);
    dpb.String(isc_dpb_password, Params.Password);
    dpb.String(isc_dpb_lc_ctype, Params.CharSet.empty() ? std::string("NONE") : Params.CharSet);
    dpb.Int(isc_dpb_sql_dialect, Params.Dialect);
    if (!Params.Role.empty()) dpb.String(isc_dpb_sql_role_name, Params.Role);
    if (Params.Provider == TFbProvider::fpEmbedded) {
        dpb.String(isc_dpb_config, "Providers=Engine12");
    } else {
        dpb.String(isc_dpb_config, "Providers=Remote,Loopback");
    }
    if (!create && Params.ForcedWrites >= 0) {
        dpb.Int(isc_dpb_force_write, Params.ForcedWrites != 0 ? 1 : 0);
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
    IAttachment* attachment =
        create ? provider->createDatabase(st.Get(), Params.Database.c_str(), length, buffer)
               : provider->attachDatabase(st.Get(), Params.Database.c_str(), length, buffer);
    provider->release();
    if (st.Failed()) {
        if (attachment != nullptr) attachment->release();
        st.Check();
    }
    Attachment = attachment;
}

void TFbDatabase::TImpl::Detach() noexcept {
    if (Attachment == nullptr) return;
    for (TFbQuery::TImpl* query : Queries) query->FreeStatement();
    for (TFbTransaction::TImpl* transaction : Transactions) transaction->Drop();
    TStatus st;
    Attachment->detach(st.Get());
    if (st.Failed()) {
        // A detach that fails still leaves nothing we could use; drop the handle.
        Attachment->release();
    }
    Attachment = nullptr;
}

TFbDatabase::TFbDatabase(TFbConnectParams params) : FImpl(std::make_unique<TImpl>()) {
    FImpl->Params = std::move(params);
}

TFbDatabase::~TFbDatabase() {
    FImpl->Detach();
    // Objects still alive must not reach back into this one.
    for (TFbQuery::TImpl* query : FImpl->Queries) query->Database = nullptr;
    for (TFbTransaction::TImpl* transaction : FImpl->Transactions) transaction->Database = nullptr;
}

void TFbDatabase::Connect() { FImpl->Attach(false); }

void TFbDatabase::Create() {
    if (FImpl->Attachment != nullptr) throw EKestError("The database is already connected");
    FImpl->Attach(true);
}

void TFbDatabase::Disconnect() noexcept { FImpl->Detach(); }

bool TFbDatabase::Connected() const noexcept { return FImpl->Attachment != nullptr; }

const TFbConnectParams& TFbDatabase::Params() const noexcept { return FImpl->Params; }

}  // namespace kl
