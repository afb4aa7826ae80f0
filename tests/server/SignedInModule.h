#pragma once
// A client of a real OrlimMSvr signed in as a user (a bare Login, which the test servers trust)
// with a connection to one remote data module over its message and channel, as a case window
// of the client has.
#include "platform/remoting/RODataModule.h"
#include "shell/CGLibrary_Intf.h"
#include "tests/support/ServerProcess.h"

#include <memory>

class SignedInModule {
 public:
  // `user` as "6789王大明": the identifier, whose name follows its first four characters.
  SignedInModule(const ServerProcess& server, const QString& user, const QString& module) {
    channel_.TargetURL = server.declarationUrl();
    // A test judges the server's answers, not how soon a busy machine gives them: a document
    // may take minutes to come there, with nothing sent meanwhile.
    channel_.StallTimeoutSeconds = 600;
    service_ = CGLibrary::CoCGService::Create(&message_, &channel_);
    service_->Login(user, user.mid(4));
    module_ = std::make_unique<ro::TRODataModuleClient>(&message_, &channel_, module);
  }
  ro::TRODataModuleClient* operator->() const { return module_.get(); }
  // The declaration service of the same signed-in client (its documents).
  CGLibrary::ICGService& service() const { return *service_; }

 private:
  ro::TROBinMessage message_;
  ro::TROHTTPChannel channel_;
  std::shared_ptr<CGLibrary::ICGService> service_;
  std::unique_ptr<ro::TRODataModuleClient> module_;
};
