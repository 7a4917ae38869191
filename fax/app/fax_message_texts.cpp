/*
 * Holds the English wording behind the numeric text ids of the fax program and looks one up by its
 * id. The ids are the contract with the rest of the program: FaxMessages picks them from error
 * codes, partly by arithmetic, and BuildDestChoices asks for 16020 and 16021 to name groups. A
 * text can therefore be reworded freely within its placeholders and tabs, but moving it to another
 * id changes which message appears. Nothing is formatted here; texts with placeholders go out as
 * they stand, and the caller fills them.
 */
#include "fax/app/fax_messages.h"

#include <map>

namespace orvia::faxapp {

// The table is built on the first call and only read after that, so repeated lookups cost a search
// and a copy of one text. Initialising a local static is thread-safe in C++, and the map is const,
// so calls from several threads need no lock. The result is a string of the caller's own, which
// can be changed or kept without touching the table.
std::string FaxMessageText(unsigned id) {
    // The order of rows is free, because the map sorts by id, but a second row for an id already
    // present adds no entry. Texts 9502 to 9515 must stay consecutive: file error 1003 is looked
    // up as 9502 + 2 = 9504. Placeholders must keep their number and order; 9902 takes the
    // database's error text first and the advice second. The tabs in 8310, 8311 and 8312 separate
    // 7, 6 and 6 column titles, the same counts as the column widths in the settings. Some rows
    // are bare values and not sentences, such as the font name in 8043.
    static const std::map<unsigned, const char*> texts = {
        {8013, "Communication Log window"},
        {8010, "%s\n%s\nDelete?\nOr, delete all of the selection?"},
        {8017, "Deleting ended in failure."},
        {8024, "Confirm to delete"},
        {8028, "Confirm to change the destination"},
        {8029, "Confirm to Resend-Change the Destination"},
        {8030, "***** Sent Log *****"},
        {8031, "***** Outbox *****"},
        {8032, "***** Received Log *****"},
        {8037, "All Data"},
        {8039, "Confirm to Print"},
        {8040, "Print all of the log.\nIs it OK?"},
        {8041, "Print the selected log.\nIs it OK?"},
        {8042, "Printing ended in failure."},
        {8043, "Courier New"},
        {8056, "FaxLog"},
        {8070, "7"},
        {8310, "Name\tDate\tRecipient Telephone Number\tSubject\tTransmission Time\tPage number\t"
               "Communication Result"},
        {8311, "Sender Information\tDate\tSubject\tReception Time\tPage Number\tCommunication "
               "Result"},
        {8312, "Name\tDate\tRecipient Telephone Number\tSubject\tPage number\tStatus"},
        {2061, "Page %d/%d"},
        {8011, "Delete all of the log.\nIs it OK?"},
        {8027, "Resend the selected log(s).\nIs it OK?"},
        {8036, "Re-Add."},
        {8055, "You can change the destination of a single fax at a time."},
        {8059, "%s\n%s\nYou can't resend a fax because a file(%s) to be sent is not found."},
        {8063, "View"},
        {8064, "The document file(%s) does not exist."},
        {8065, "OCR"},
        {8067, "Defragmentation of the Communication Log database is completed."},
        {8068, "Restoration of the Communication Log database is completed."},
        {8073, "%s\n%s\nYou can't resend, because the document file is not found."},
        {8076, "The document file does not exist."},
        {8077, "Defragmentation of the Communication Log database"},
        {16605, "The fax device could not start the manual reception."},
        {16611, "A fax sent to a group cannot be resent as it is. Choose Re-Add to send it "
                "again."},
        {16612, "The document now holds only %d pages."},
        {8047, "Delete the selected log entry?"},
        {8057, "%s\n%s\nYou can't resend the same log which is stored in the Outbox to retry."},
        {8058, "The selected log is stored in the Outbox to resend.\nDo you cancel resending and "
               "then send it to a different destination?"},
        {8060, "%s\n%s\nYou can't send a fax to a different fax number, because a file(%s) to be "
               "sent is not found."},
        {8061, "%s\n%s\nYou can't forward the record of a fax, because a file(%s) is not found."},
        {8062, "Confirm to forward"},
        {8071, "FAXLOG"},
        {8074, "%s\n%s\nYou can't change the destination, because the document file is not "
               "found."},
        {8075, "%s\n%s\nYou can't forward, because the document file is not found."},
        {16020, "Broadcast"},
        {16021, "All destinations"},
        {16001, "The fax device uses a character set that does not suit this computer. Names "
                "may not show as the device keeps them."},
        {16002, "The fax device is busy or reports an error. Please try again later."},
        {16003, "The fax device does not answer. Please check that it is switched on and "
                "connected."},
        {16010, "PC-FAX"},
        {16031, "PC fax document"},
        {16600, "The document is larger than the fax device's memory can hold."},
        {16601, "The document has more than 150 pages and cannot be sent."},
        {16602, "The fax device's free memory could not be read. Send anyway?"},
        {16608, "The fax device reports an error. Please check the device."},
        {16609, "The fax device is busy. Send anyway?"},
        {16610, "This file cannot be sent as a fax."},
        {30000, "Please check the destination."},
        {16613, "This fax is being sent now and cannot be deleted."},
        {8014, "Create a new Sent Log table."},
        {8015, "Create a new Outbox table."},
        {8016, "Create a new Received Log table."},
        {8018, "Find Result"},
        {8023, "No record of the faxes that meet the criteria you specified."},
        {8033, "Confirm to Save"},
        {8034, "Save all of the log.\nIs it OK?"},
        {8035, "Save the selected log.\nIs it OK?"},
        {9500, "File Error"},
        {9501, "File error occurs."},
        {9502, "An error occurred while accessing a file."},
        {9503, "The specified file is not found."},
        {9504, "The specified path is wrong. Please confirm the path."},
        {9505, "You can't open files any more.\nPlease try again after closing some files."},
        {9506, "Couldn't access. It is a write-protect or read-only file."},
        {9507, "You used a wrong file handle."},
        {9508, "You can't delete the current directory under working."},
        {9509, "You can't create directories any more.\nPlease try again after deleting some "
               "directories."},
        {9510, "The file pointer setting is wrong."},
        {9511, "The error of the hardware occurs."},
        {9512, "The sharing area has already been locked."},
        {9513, "Couldn't request to lock the area which has already been locked."},
        {9514, "The free space of the hard disk is not enough.\nPlease try again after deleting "
               "some files to make more space."},
        {9515, "Reach the end of a file."},
        {9600, "Image Edit Error"},
        {9601, "The error of editing the image occurs."},
        {9602, "The specified image is not supported."},
        {9603, "The specified compression format is not supported."},
        {9604, "The specified data was not expanded."},
        {9605, "The specified data was not compressed."},
        {9700, "Memory Error"},
        {9701, "The memory is not enough.\nPlease exit some of the running applications."},
        {9801, "Copying the file ended in failure."},
        {9802, "The file to be copied is read-only."},
        {9900, "Database error"},
        {9902, "The error of the Log database occurs.\n%s\n%s"},
        {9910, "Please retry \nMERO LINK after exiting some of the starting applications."},
        {9911, "Please retry \nMERO LINK after increasing the free space by deleting some of the "
               "starting files."},
        {9912, "Please retry \nMERO LINK after deleting some of the log data on the "
               "Communication Log window."},
        {9913, "There is the possibility that the disk is damaged.\nPlease retry after solving "
               "problems."},
        {9914, "Restore the Communication Log database automatically."},
        {9915, "The Communication Log database goes back to the initial condition."},
        {9916, "Please refer to a manufacturer for information."},
        {9917, "Please redo after exiting some of the starting applications."},
        {9918, "Please redo after increasing free space by deleting some of the starting files."},
        {9919, "Please redo after deleting some of the log data."},
        {9921, "Please redo after closing some of the Address Book windows."},
        {9925, "Restored normally, please retry MERO LINK."},
        {9926, "Restoration is completed normally."},
        {9927, "The Communication Log database went back to the initial condition.\nPlease retry "
               "MERO LINK."},
        {9928, "The Communication Log database went back to the initial condition."},
        {9929, "Please refer to a manufacturer for information.\nPlease retry MERO LINK."},
    };
    // Searching with find keeps an unknown id apart from a known one without adding anything to
    // the table. Several messages come in two wordings under separate ids, such as 9910 and 9917
    // for the worker and the log view; the caller chooses between them before it gets here.
    const auto found = texts.find(id);
    // No row holds an empty text, so an empty result always means that the id has no row. The
    // program title's id 57344, for example, is not in the table and gives an empty string. A
    // caller that shows the result unchecked gets a blank text or caption, not a failure.
    return found == texts.end() ? std::string() : found->second;
}

} // namespace orvia::faxapp
