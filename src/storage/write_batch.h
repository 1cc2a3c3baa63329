// Row writes committed together, so that they cost one sync of the database's log instead of one
// each: a counter rides with the status step it belongs to. The writes inside report only that
// they were made; they are durable once commit() returned true.
#ifndef PAYTERM_STORAGE_WRITE_BATCH_H
#define PAYTERM_STORAGE_WRITE_BATCH_H

class WriteBatch {
 public:
  // Begins the batch. When it cannot begin, each write commits on its own as usual.
  WriteBatch();
  // Commits what commit() has not.
  ~WriteBatch();
  WriteBatch(const WriteBatch&) = delete;
  WriteBatch& operator=(const WriteBatch&) = delete;

  // True when the writes made since the start are durable: the batch committed, or there was no
  // batch and each write committed on its own. Later calls return the first answer.
  bool commit();

 private:
  bool open_ = false;
  bool committed_ = true;
};

#endif
