package com.quarn.broker.isr.migration;

import java.util.concurrent.atomic.AtomicLong;
import zelisr.hook.Hook;

/**
 * Policy migration into the registry. The in-memory registry has no older store to migrate
 * from, so a migration finds nothing and reports false; each request is counted.
 */
public final class ISRMigration {
    private static final ISRMigration INSTANCE = new ISRMigration();

    private static final AtomicLong MIGRATE_CALLS = new AtomicLong();

    static {
        if (Hook.SCRIPTED) {
            Hook.onReset(() -> MIGRATE_CALLS.set(0));
        }
    }

    private ISRMigration() {
    }

    public static ISRMigration getInstance() {
        if (Hook.ON) {
            Object r = Hook.before("ISRMigration.getInstance");
            if (r != Hook.PROCEED) {
                return (ISRMigration) r;
            }
        }
        return INSTANCE;
    }

    // migrateISR:begin (the lookup-failure test jar is built with this method cut out)
    /** Migrates what there is to migrate; true when anything was migrated. */
    public boolean migrateISR() {
        if (Hook.ON) {
            Object r = Hook.before("ISRMigration.migrateISR");
            if (r != Hook.PROCEED) {
                MIGRATE_CALLS.incrementAndGet();
                return (Boolean) r;
            }
        }
        MIGRATE_CALLS.incrementAndGet();
        return false;
    }
    // migrateISR:end

    /** How many times {@code migrateISR} has completed in this process. */
    public static long getMigrateCount() {
        return MIGRATE_CALLS.get();
    }
}
