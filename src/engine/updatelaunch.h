#pragma once
// Where an update's download is kept and what starts it. The installer runs as root; the
// download is the user's. So the file goes into a folder of the user's own, and, where an
// installed SorvaneSetup exists (root's, in a folder only root can change), that program is
// started and given the file: it checks the signature itself with a key the user cannot set
// and never runs the file. Only a computer without one runs the download itself.
#include <QString>

// A new folder below the temporary folder that only this user can enter (mkdtemp, 0700);
// empty when none can be made.
QString PrivateDownloadFolder();

// The installed SorvaneSetup that the machine's key store records, when it is root's and lies
// in a folder that only root can change; empty otherwise.
QString InstalledSetupProgram();

// The installer's command line for a downloaded file: the descriptor's parameters, then the
// file and its signature.
QString PackageParameters(const QString& Parameters, const QString& File, const QString& SignatureHex);

// Said before the downloaded installer itself is started as administrator.
QString rsUpdateRunsDownloadedInstaller();
